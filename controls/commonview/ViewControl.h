#pragma once
// The common view (ProgID "ZvView.ViewControl"): any repository object as a
// page of its attributes and its relations, each related object a link
// that shows that object's page in the same window. The page is steered by
// a location text, scheme ":" object id ["?" cross-reference id], with the
// schemes "display", "rule", "obj" and "cw"; the window's caption and
// object follow the user's navigation. A change of the shown object (or of
// its links, or of the current project's) redraws the page; its deletion,
// or that of its cross-reference object, closes the window.
#include "components/Protocols.h"
#include "components/ToolWindow.h"
#include "controls/commonview/Export.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <set>
#include <string>

class FrontEnd;
class ObjectModel;
class QTextBrowser;
class QUrl;

namespace commonview {

// "Before" the first `delimiter` of `text`, which keeps what follows it;
// without the delimiter the whole text, and `text` becomes empty.
ZVVIEW_API QString NextToken(const QString& delimiter, QString& text);

class ZVVIEW_API ViewControl : public QWidget, public ToolControl {
    Q_OBJECT
    Q_PROPERTY(QString ObjectId MEMBER objectId_)
    Q_PROPERTY(QString CWObject MEMBER cwObject_)
    Q_PROPERTY(QString CWId MEMBER cwId_)
public:
    static constexpr const char* kProgId = "ZvView.ViewControl";

    explicit ViewControl(QWidget* parent = nullptr);
    ~ViewControl() override;

    // 1 without an object; else 0 (an object that cannot be shown closes
    // the window).
    int InitControl(ToolWindow& process) override;
    int ExternalCommand(int envId, int param1, int param2, const QVariant& param3) override;

    // The page's location; setting it shows that page as the user's
    // navigation would.
    QString Location() const { return location_; }
    void SetLocation(const QString& location);
    // Follows a link of the page, as a click does.
    void OpenLink(const QString& href);

    const QString& ObjectId() const { return objectId_; }
    const QString& CWObject() const { return cwObject_; }
    const QString& CWId() const { return cwId_; }
    QTextBrowser& Page() { return *page_; }

private:
    // False (nothing changed) for an unknown scheme; the window closes when
    // the object cannot be read.
    bool ApplyLocation(QString location);
    void FindCrossRefObject(const std::string& id);
    void ReloadView();
    QString PageHtml();
    void CloseWindow();
    void SetupToolBar(bool activate);

    FrontEnd* frontEnd_ = nullptr;
    ToolWindow* process_ = nullptr;
    ObjectModel* repository_ = nullptr;
    int subscription_ = 0;
    QString objectId_, cwObject_, cwId_;
    QString location_;
    std::set<std::string> linked_;  // the objects the page links to
    QTextBrowser* page_;
};

}  // namespace commonview
