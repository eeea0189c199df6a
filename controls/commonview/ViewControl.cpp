/*
 * Shows one repository object as an HTML page inside a tool window, with its attributes and links
 * to related objects. InitControl must come first: it supplies the window and repository,
 * subscribes to changes and opens the first location. A location, whether from there or from a
 * clicked link, is parsed by ApplyLocation, which settles the object and caption, after which
 * ReloadView builds the page. Repository events rebuild the page or close the window, depending on
 * which of the remembered ids they name.
 */
#include "controls/commonview/ViewControl.h"

#include "components/Registry.h"
#include "guikit/ObjectDetails.h"
#include "guikit/ToolBand.h"
#include "methods/Methods.h"
#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"
#include "workspace/QtText.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace commonview {

namespace {

// The registration is a side effect of initializing this constant when the library is loaded.
const bool kRegistered = RegisterComponent<ViewControl>(ViewControl::kProgId);

constexpr const char* kSchemes[] = {"display", "rule", "obj", "cw"};
constexpr const char* kShownScheme = "display:";

bool KnownScheme(const QString& scheme) {
    for (const char* known : kSchemes)
        if (scheme.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString Escaped(const std::string& text) { return Text(text).toHtmlEscaped(); }

QString Link(const ObjectRef& object) {
    const QString href = kShownScheme + QString::fromLatin1(QUrl::toPercentEncoding(Text(object.id)));
    // Both values go into one arg call on purpose. The link holds percent codes such as "%20",
    // which a second, chained arg would take for place markers.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href, Escaped(object.name));
}

}  // namespace

// Cuts the text up to the delimiter off the front and leaves the rest in `text`. From
// "display:A1?X7", ":" yields "display" and then "?" yields "A1", leaving "X7". Without a
// delimiter the whole text is returned and `text` becomes empty.
QString NextToken(const QString& delimiter, QString& text) {
    const qsizetype at = text.indexOf(delimiter);
    if (at < 0) return std::exchange(text, QString());
    const QString before = text.left(at);
    text = text.mid(at + delimiter.size());
    return before;
}

ViewControl::ViewControl(QWidget* parent) : QWidget(parent) {
    setObjectName("ViewControl");
    page_ = new QTextBrowser(this);
    page_->setObjectName("ZvRL");
    // Keeps the browser from trying to load a clicked link itself; the click only arrives as
    // anchorClicked.
    page_->setOpenLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    connect(page_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { OpenLink(QString::fromUtf8(url.toEncoded())); });
}

ViewControl::~ViewControl() {
    // The workspace may have closed before the window went.
    if (repository_ && subscription_ && frontEnd_ && frontEnd_->Repository() == repository_)
        repository_->Unsubscribe(subscription_);
}

// Returns 1 when the window names no object, before any content is set or subscription made, and 0
// otherwise.
int ViewControl::InitControl(ToolWindow& process) {
    process_ = &process;
    frontEnd_ = &process.refFrontEnd();
    repository_ = frontEnd_->Repository();
    if (process.refObjectID().isEmpty()) return 1;
    process.SetContent(this);
    if (repository_)
        subscription_ = repository_->Subscribe([this](const RepositoryEvent& event) {
            const QString id = Text(event.objectId), other = Text(event.otherId);
            auto concerns = [&](const QString& target) {
                // An empty target must not match: cwObject_ is often empty, and so may be an
                // event's other id.
                return !target.isEmpty() && (id.compare(target, Qt::CaseInsensitive) == 0 ||
                                             other.compare(target, Qt::CaseInsensitive) == 0);
            };
            switch (event.kind) {
            case RepositoryEventKind::Deleted:
                // Losing the shown object or its cross-reference object ends the view. Losing one
                // that is merely linked rebuilds the page, so that its link disappears.
                if (concerns(objectId_) || concerns(cwObject_)) CloseWindow();
                else if (linked_.count(event.objectId)) ReloadView();
                break;
            case RepositoryEventKind::Modified:
                if (concerns(objectId_) || concerns(cwObject_)) ReloadView();
                break;
            case RepositoryEventKind::Linked:
            case RepositoryEventKind::Unlinked:
                if (concerns(objectId_) || concerns(Text(frontEnd_->CurrentProjectId()))) ReloadView();
                break;
            default: break;
            }
        });
    // Comes last, since it uses the process, front end and repository set above.
    SetLocation(kShownScheme + process.refObjectID());
    return 0;
}

void ViewControl::SetLocation(const QString& location) {
    if (ApplyLocation(location)) ReloadView();
}

void ViewControl::OpenLink(const QString& href) { SetLocation(QUrl::fromPercentEncoding(href.toUtf8())); }

// An unknown scheme is ignored and the page stays, whereas an unknown object closes the window.
// The members change only once the object has been found. `location` is used up by the parsing, so
// the whole is kept beforehand.
bool ViewControl::ApplyLocation(QString location) {
    const QString whole = location;
    if (!KnownScheme(NextToken(QStringLiteral(":"), location))) return false;
    const QString objectId = NextToken(QStringLiteral("?"), location);
    const auto object = repository_ ? repository_->Object(objectId.toStdString()) : std::nullopt;
    if (!object) {
        CloseWindow();
        return false;
    }
    objectId_ = objectId;
    // What follows "?" is only a first value; FindCrossRefObject may replace it and so has to run
    // afterwards.
    cwId_ = location;
    location_ = whole;
    FindCrossRefObject(object->id);
    const MethodsRegistry* methods = frontEnd_->Methods();
    const ToolAction* action = process_->refAction();
    const MethodAction* entry = methods && action ? methods->Action(action->id.toStdString()) : nullptr;
    process_->SetCaption(entry ? Text(entry->caption) + QStringLiteral(" (") + Text(object->name) + u')'
                               : Text(object->name));
    process_->SetRefObjectID(objectId_);
    return true;
}

// A type with the kLegacy trait is its own cross-reference object; another names it in "Sid".
// cwId_ is replaced only if that object has a non-empty "Crossweb" and the shown type has a "CWID"
// attribute. On every earlier return the value from the location stands.
void ViewControl::FindCrossRefObject(const std::string& id) {
    cwObject_.clear();
    const ModelEntityType* type = frontEnd_->Model().Entity(ObjectModel::TypeOfId(id));
    if (!type) return;
    if (type->Has(kLegacy)) {
        cwObject_ = Text(id);
    } else {
        cwObject_ = Text(repository_->Attribute(id, "Sid").value_or(""));
        if (cwObject_.isEmpty()) return;
    }
    const ModelEntityType* cwType = frontEnd_->Model().Entity(ObjectModel::TypeOfId(cwObject_.toStdString()));
    if (!cwType || !cwType->attributes.count("Crossweb")) return;
    if (repository_->Attribute(cwObject_.toStdString(), "Crossweb").value_or("").empty()) return;
    if (type->attributes.count("CWID")) cwId_ = Text(repository_->Attribute(id, "CWID").value_or(""));
}

// The object may have gone since the location was applied, so it is looked up again; PageHtml
// relies on this and uses it unchecked.
void ViewControl::ReloadView() {
    if (!repository_ || !repository_->Object(objectId_.toStdString())) return CloseWindow();
    // setHtml returns the page to its top, so the scroll position is saved and put back.
    const int scroll = page_->verticalScrollBar() ? page_->verticalScrollBar()->value() : 0;
    page_->setHtml(PageHtml());
    if (page_->verticalScrollBar()) page_->verticalScrollBar()->setValue(scroll);
}

QString ViewControl::PageHtml() {
    // Rebuilt with each page, because the handler for deletions consults it to tell whether a link
    // has gone stale.
    linked_.clear();
    const std::string id = objectId_.toStdString();
    const auto object = repository_->Object(id);
    const RepositoryModel& model = frontEnd_->Model();
    const ModelEntityType* type = model.Entity(object->type);
    QString html = QStringLiteral("<h2>%1</h2><p>%2</p><table cellspacing=\"4\">")
                       .arg(Escaped(object->name), Escaped(type ? type->caption : object->type));
    // The object's own attributes only: a related object's show on its page.
    for (const auto& [label, value] : ObjectAttributes(*repository_, *object))
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(label.toHtmlEscaped(), value.toHtmlEscaped());
    html += QStringLiteral("</table>");
    // Each relation the object takes part in, from either end, with the far
    // end's role as its heading.
    for (const auto& [name, relation] : model.Relations()) {
        // Each relation is tried from both ends. If both accept the object's type, it can appear
        // twice, once for each direction, under the role of the respective far end.
        for (const bool forward : {true, false}) {
            const ModelRelationEnd& near = forward ? relation.from : relation.to;
            const ModelRelationEnd& far = forward ? relation.to : relation.from;
            if (!near.Accepts(object->type)) continue;
            const std::vector<ObjectRef> related = repository_->RelatedBy(id, name, forward);
            if (related.empty()) continue;
            html += QStringLiteral("<h3>%1 (%2)</h3><ul>").arg(Escaped(far.role), Escaped(name));
            for (const ObjectRef& other : related) {
                html += QStringLiteral("<li>") + Link(other) + QStringLiteral("</li>");
                linked_.insert(other.id);
            }
            html += QStringLiteral("</ul>");
        }
    }
    return html;
}

void ViewControl::CloseWindow() {
    // Not from inside the repository's notice or the page's click: the
    // window goes after it.
    QTimer::singleShot(0, this, [this] {
        // Tested when the timer fires, not when it is set. The control is the timer's context, so
        // nothing runs if it is destroyed before.
        if (process_) process_->Unload();
    });
}

int ViewControl::ExternalCommand(int envId, int, int, const QVariant&) {
    if (!frontEnd_) return 0;
    switch (envId) {
    case kActivate: SetupToolBar(true); break;
    case kDeactivate: SetupToolBar(false); break;
    case kQueryClose:
        SetupToolBar(false);
        // Setting the id to 0 keeps the destructor from unsubscribing a second time. With
        // repository_ null, a later reload just closes the window.
        if (repository_ && subscription_) repository_->Unsubscribe(std::exchange(subscription_, 0));
        repository_ = nullptr;
        break;
    default: break;
    }
    return 0;
}

void ViewControl::SetupToolBar(bool activate) {
    // Without a tool control in the window there is no band to take or release, and both
    // directions do nothing.
    QToolBar* toolbar = process_ && process_->refToolControl() ? process_->Host().ToolBar() : nullptr;
    if (!toolbar) return;
    // The page has no buttons of its own: the band is emptied and stays
    // hidden while it is active.
    if (activate) {
        toolband::Take(process_->Host(), *toolbar);
        toolband::SetOwner(*toolbar, this);
    } else {
        toolband::Release(&process_->Host(), *toolbar, this);
    }
}

}  // namespace commonview
