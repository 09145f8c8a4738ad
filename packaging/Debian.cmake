# The Debian package "vellora": what the install rules put under /usr, built with
# `cpack -G DEB` in the build tree. Libraries we link come from dpkg-shlibdeps; what is only
# loaded at run time is listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vellora)
set(CPACK_PACKAGE_CONTACT "Vellora <support@vellora.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "speech to text while you speak")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellora transcribes speech live, labelling each paragraph with its speaker
and language. Recordings are kept locally and in a cloud library; AI tools
rework a transcript; live translation shows two languages side by side; on
X11 a hot key dictates into any application. Includes vellora-localserver,
an offline stand-in for the backend, speech service and sign-in.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vellora.com)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Loaded at run time, so invisible to dpkg-shlibdeps: the QML modules the views import (with the
# Material style), the SVG image plugin (the window's icon), the icon and UI fonts, xdg-utils for opening links and registering the
# vellora:// handler, and the local server's speech model and translator.
set(vellora_runtime_depends
    qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
    qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
    qml6-module-qtquick-shapes qml6-module-qt5compat-graphicaleffects libqt6svg6
    fonts-material-design-icons-iconfont fonts-inter xdg-utils pocketsphinx-en-us apertium apertium-en-es)
list(JOIN vellora_runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Without these the app still runs: settings fall back to a file without a keyring, and language
# flags show as letters.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-noto-color-emoji")

include(CPack)
