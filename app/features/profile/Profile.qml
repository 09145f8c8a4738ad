import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// "My Profile": who is signed in, the subscription, and the account-deletion request.
ScrollingPage {
    id: profilePage

    ProfileController {
        id: profile
        onDeletionAnswered: (title, text) => notice.show(title, text)
    }

    component ProfileRow: RowLayout {
        property string iconName
        property string label
        property string value
        property bool monospace: false
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.bottomMargin: 12
        spacing: 14
        Text {
            text: parent.iconName
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: parent.parent.label
                font.pixelSize: 12
                color: Theme.mutedText
            }
            Text {
                Layout.fillWidth: true
                text: parent.parent.value
                elide: Text.ElideMiddle
                font.pixelSize: 15
                font.family: parent.parent.monospace ? "monospace" : Qt.application.font.family
                color: Theme.text
            }
        }
    }

    PageTitle { title: "My Profile" }

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: 8
        spacing: 6
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 96
            height: 96
            radius: 48
            color: Theme.recordBlue
            Text {
                anchors.centerIn: parent
                text: profile.initials
                font.pixelSize: 36
                font.weight: Font.Bold
                color: "white"
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: profile.displayName
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: profile.emailText
            font.pixelSize: 13
            color: Theme.mutedText
        }
    }

    Card {
        Text {
            Layout.margins: 16
            text: "Account details"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.text
        }
        ProfileRow { iconName: "person"; label: "Name"; value: profile.displayName }
        ProfileRow { iconName: "mail_outline"; label: "Email"; value: profile.emailText }
        ProfileRow { iconName: "fingerprint"; label: "User ID"; value: profile.userIdText; monospace: true }
    }

    SubscriptionInfoCard {
        userId: profile.subjectId
    }

    Card {
        padding: 20
        spacing: 12
        outline: Theme.discardRed
        RowLayout {
            spacing: 10
            Text {
                text: "warning_amber"
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.discardRed
            }
            Text {
                text: "Account data"
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }
        Text {
            Layout.fillWidth: true
            text: "Request account deletion. This is handled manually."
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: Theme.mutedText
        }
        ActionButton {
            objectName: "requestDeletionButton"
            Layout.fillWidth: true
            text: "Request account deletion"
            iconName: "delete_outline"
            outlined: true
            tone: Theme.discardRed
            onClicked: profile.deleteAccount()
        }
    }

    NoticeDialog { id: notice }
}
