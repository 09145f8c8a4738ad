import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// The plan and this month's use of the allowance, as a ring that runs up to it, and "Manage".
Card {
    id: card
    property alias userId: subscription.userId
    // The gauge's value as it runs up from 0 to the used fraction.
    property real shown: 0
    padding: 20

    SubscriptionInfoCardController {
        id: subscription
        onDataChanged: {
            if (!loading)
                fill.restart()
        }
    }
    NumberAnimation {
        id: fill
        target: card
        property: "shown"
        from: 0
        to: subscription.usedFraction
        duration: 900
        easing.type: Easing.OutCubic
    }

    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredHeight: 30
        visible: subscription.loading
        running: visible
    }
    Text {
        visible: subscription.unavailable
        text: "Subscription details are not available for this account."
        font.pixelSize: 14
        color: Theme.mutedText
    }

    ColumnLayout {
        visible: !subscription.loading && !subscription.unavailable
        Layout.fillWidth: true
        spacing: 14
        Text {
            text: "Subscription"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.text
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            GaugeRing {
                value: card.shown
                color: subscription.gaugeColor(card.shown)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: subscription.planName
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Text {
                    text: subscription.usageText
                    font.pixelSize: 13
                    color: Theme.mutedText
                }
            }
            ActionButton {
                objectName: "manageButton"
                text: "Manage"
                iconName: "open_in_new"
                outlined: true
                onClicked: subscription.openManagement()
            }
        }
    }
}
