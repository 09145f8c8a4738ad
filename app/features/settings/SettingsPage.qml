import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vellora

// Settings: appearance, the transcript switches, the account, about, and the danger zone.
ScrollingPage {
    id: settingsPage
    objectName: "settingsPage"

    SettingsPageController {
        id: settings
        onDeletionAnswered: (title, text) => notice.show(title, text)
    }

    component SectionHeader: Text {
        Layout.topMargin: 12
        font.pixelSize: 13
        font.weight: Font.DemiBold
        font.letterSpacing: 0.4
        color: Theme.mutedText
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        implicitHeight: 1
        color: Theme.divider
    }
    component Chevron: Text {
        text: "chevron_right"
        font.family: Theme.iconFamily
        font.pixelSize: 22
        color: Theme.mutedText
    }

    PageTitle {
        title: "Settings"
        subtitle: "Customize your Vellora experience"
    }

    SectionHeader { text: "Appearance" }
    Card {
        SettingsRow {
            iconName: "palette"
            title: "Theme"
            description: "Choose your preferred appearance"
            ThemeSelector {
                objectName: "themeSelector"
                selected: settings.selectedThemeMode
                onChosen: mode => settings._setThemeMode(mode)
            }
        }
    }

    SectionHeader { text: "Transcription" }
    Card {
        SettingsRow {
            id: speakerRow
            iconName: "record_voice_over"
            title: "Speaker markers"
            description: "Display S1, S2, etc. to identify different speakers"
            Switch {
                objectName: "speakerMarkersSwitch"
                Accessible.name: speakerRow.title
                Accessible.description: speakerRow.description
                checked: settings.showSpeakerMarkers
                onToggled: settings.setSpeakerMarkers(checked)
            }
        }
        Divider {}
        SettingsRow {
            id: languageRow
            iconName: "translate"
            title: "Language markers"
            description: "Show detected language for each segment"
            Switch {
                objectName: "languageMarkersSwitch"
                Accessible.name: languageRow.title
                Accessible.description: languageRow.description
                checked: settings.showLanguageMarkers
                onToggled: settings.setLanguageMarkers(checked)
            }
        }
        Divider {}
        SettingsRow {
            id: autoSaveRow
            iconName: "save"
            title: "Auto-save recordings"
            description: "Automatically save transcriptions when recording stops"
            Switch {
                objectName: "autoSaveSwitch"
                Accessible.name: autoSaveRow.title
                Accessible.description: autoSaveRow.description
                checked: settings.autoSaveTranscriptions
                onToggled: settings.setAutoSave(checked)
            }
        }
        Divider {}
        SettingsRow {
            objectName: "dictationRow"
            iconName: "keyboard_voice"
            title: "Dictation"
            description: settings.dictationDescription
            descriptionTone: settings.dictationAvailable ? Theme.mutedText : Theme.discardRed
            KeyCaps {
                text: settings.dictationShortcut
                opacity: settings.dictationAvailable ? 1 : 0.5
            }
        }
    }

    SectionHeader { text: "Account" }
    Card {
        SettingsRow {
            iconName: "person"
            title: "Name"
            description: settings.nameText
        }
        Divider {}
        SettingsRow {
            iconName: "mail_outline"
            title: "Email"
            description: settings.emailText
        }
    }

    SectionHeader { text: "About" }
    Card {
        SettingsRow {
            iconName: "info_outline"
            title: "Version"
            description: settings.versionText
        }
        Divider {}
        SettingsRow {
            iconName: "privacy_tip"
            title: "Privacy Policy"
            clickable: true
            onClicked: settings.openPrivacyPolicy()
            Chevron {}
        }
        Divider {}
        SettingsRow {
            iconName: "description"
            title: "Terms of Service"
            clickable: true
            onClicked: settings.openTermsOfService()
            Chevron {}
        }
    }

    SectionHeader {
        text: "Danger Zone"
        color: Theme.discardRed
    }
    Card {
        outline: Theme.discardRed
        SettingsRow {
            objectName: "resetRow"
            iconName: "restart_alt"
            title: "Reset App Settings"
            description: "Reset all preferences to defaults"
            tone: Theme.discardRed
            descriptionTone: Qt.rgba(Theme.discardRed.r, Theme.discardRed.g, Theme.discardRed.b, 0.7)
            clickable: true
            onClicked: resetDialog.open()
            Chevron {}
        }
        Divider {}
        SettingsRow {
            objectName: "deleteAccountRow"
            iconName: "delete_forever"
            title: "Delete Account"
            description: "Permanently delete your account and all data"
            tone: Theme.discardRed
            descriptionTone: Qt.rgba(Theme.discardRed.r, Theme.discardRed.g, Theme.discardRed.b, 0.7)
            clickable: true
            onClicked: deleteDialog.open()
            Chevron {}
        }
    }

    ConfirmDialog {
        id: resetDialog
        objectName: "resetDialog"
        title: "Reset App Settings"
        text: "This will reset all app settings to their defaults, including:\n\n• Theme preference\n• Language hints\n• Speaker/language markers\n• Auto-save preference\n\nYour transcriptions will NOT be deleted.\n\nAre you sure you want to continue?"
        confirmText: "Reset"
        onConfirmed: settings.resetAppSettings()
    }
    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        title: "Delete Account"
        text: "⚠️ This action cannot be undone.\n\nRequesting account deletion will:\n• Remove all your data from our servers\n• Cancel any active subscriptions\n• Delete all your transcriptions\n\nYou will receive an email confirmation within 1-3 business days.\n\nAre you sure you want to delete your account?"
        confirmText: "Delete Account"
        onConfirmed: settings.deleteAccount()
    }
    NoticeDialog { id: notice }
}
