#pragma once

#include "ai_tool.h"
#include "vellora_app_export.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <qcorotask.h>

class AppContext;

// The dashboard's AI mode: the user's tools (in `position` order) run on the live transcript, and
// each further run on the previous result as the user may have edited it. "Back", clearing or
// discarding the transcript, and starting a new recording leave the mode.
//
// One run at a time: presses while a run is busy are ignored, and an answer that arrives after
// the mode was left (or after the dashboard went) is dropped, so it never overwrites what the user
// has moved on to.
class VELLORA_APP_EXPORT AiEditing : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // {label, icon} per tool.
    Q_PROPERTY(QVariantList tools READ tools NOTIFY toolsChanged)
    Q_PROPERTY(bool toolsLoading READ toolsLoading NOTIFY toolsChanged)
    Q_PROPERTY(bool aiMode READ aiMode NOTIFY modeChanged)
    Q_PROPERTY(bool aiBusy READ aiBusy NOTIFY modeChanged)
    Q_PROPERTY(QString aiBusyLabel READ aiBusyLabel NOTIFY modeChanged)
    Q_PROPERTY(QString aiText READ aiText WRITE setAiText NOTIFY aiTextChanged)
    Q_PROPERTY(bool hasActiveText READ hasActiveText NOTIFY activeTextChanged)
public:
    static constexpr qreal kLabelWidth = 78;
    static constexpr qreal kButtonWidth = 118;
    static constexpr qreal kMoreButtonWidth = 110;
    static constexpr qreal kSpacing = 10;

    explicit AiEditing(QObject *parent = nullptr);
    // Follows the App's recording and loads the catalogue.
    void setContext(std::shared_ptr<AppContext> context);

    QVariantList tools() const;
    bool toolsLoading() const { return m_toolsLoading; }
    bool aiMode() const { return m_aiMode; }
    bool aiBusy() const { return m_aiBusy; }
    const QString &aiBusyLabel() const { return m_aiBusyLabel; }
    const QString &aiText() const { return m_aiText; }
    void setAiText(const QString &text);
    // What the tools and the sharing buttons act on: the live transcript, or in AI mode after a
    // successful run the result as edited.
    QString _activeText() const;
    bool hasActiveText() const { return !_activeText().trimmed().isEmpty(); }

    // How many tool buttons a row `rowWidth` wide shows (at least one when there are tools),
    // leaving room for "More (n)" when some do not fit.
    static int fittingButtonCount(qreal rowWidth, int toolCount);
    Q_INVOKABLE int buttonsThatFit(qreal rowWidth) const
    {
        return fittingButtonCount(rowWidth, int(m_tools.size()));
    }

    Q_INVOKABLE void reload() { _loadAiTools(); }
    Q_INVOKABLE void runTool(int index);
    Q_INVOKABLE void back() { _resetAiMode(); }

    QCoro::Task<> _loadAiTools();
    QCoro::Task<> _sendManipulation(int type, QString aiToolID);
    // The backend's edit of the active text; empty when there is nothing to send. Throws
    // AppError without a speech key, when the backend refuses, or when its answer has no text.
    QCoro::Task<QString> _sendManipulationToServer(int type, QString promptID);
    void _resetAiMode();

signals:
    void toolsChanged();
    void modeChanged();
    void aiTextChanged();
    void activeTextChanged();

private:
    void setBusy(bool busy, const QString &label = {});
    void setFromOriginal(bool fromOriginal);

    std::shared_ptr<AppContext> m_context;
    QList<AiTool> m_tools;
    bool m_toolsLoading = false;
    bool m_aiMode = false;
    bool m_aiBusy = false;
    bool m_aiFromOriginal = true;
    QString m_aiBusyLabel = QStringLiteral("Thinking...");
    QString m_aiText;
    quint64 m_runGeneration = 0; // a new run or leaving the mode outdates the answer awaited
};
