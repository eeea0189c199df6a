/*
 * Builds an editing form from an XML option document and writes the edits back when OK is pressed.
 * The constructor turns CASE elements into tree items through AddPage, which has BuildPage fill a
 * scrolling page for each through AddSetting. Controls made there leave closures in writers_ that
 * hold an XML node and its widgets; until Apply runs, the dialog leaves the document as it is.
 * accept runs the field checks first, then Apply, which calls the writers, saves and tells the
 * process-wide listener. Tree and stack are tied by the stack index each item keeps under
 * Qt::UserRole.
 */
#include "guikit/OptionsDialog.h"

#include "dialogs/DialogService.h"
#include "guikit/HelpPage.h"
#include "guikit/PaneGeometry.h"
#include "workspace/Options.h"

#include <QCheckBox>
#include <QColor>
#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// pugixml gives an empty string for a missing attribute, so callers can't tell a missing attribute
// from an empty one.
QString Attr(const pugi::xml_node& element, const char* name) {
    return QString::fromUtf8(element.attribute(name).value());
}

// What a user sees as an element's name: its caption, else its NAME with
// its words apart ("IgnoreUnknownExtensions" reads "Ignore unknown extensions").
QString Caption(const pugi::xml_node& element) {
    const QString caption = Attr(element, "CAPTION");
    if (!caption.isEmpty()) return caption;
    const QString name = Attr(element, "NAME");
    QString words;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A capital starts a word only right after a lower-case letter, so a run of capitals stays
        // together: "UseXML" reads "Use xML", with just the X set apart and lowered.
        const bool wordStart = i > 0 && name[i].isUpper() && name[i - 1].isLower();
        words += wordStart ? QString(u' ') + name[i].toLower() : QString(name[i]);
    }
    return words;
}

// The node is taken by value because a pugixml node is a handle: setting through the copy changes
// the document itself. An attribute that is not there yet is appended.
void SetAttr(pugi::xml_node element, const char* name, const QString& value) {
    pugi::xml_attribute attribute = element.attribute(name);
    (attribute ? attribute : element.append_attribute(name)).set_value(value.toUtf8().constData());
}

// Kept beside Qt::UserRole, which holds the page's index in the stack; the constructor reads this
// one to choose the page to open on.
constexpr int kHasSettingsRole = Qt::UserRole + 1;
constexpr int kTextFieldCharacters = 16;  // the least a text field shows (it grows to the page)
// The size the option pages open at, in twips (the workbench's and every
// component's), and the share of its width the page list takes.
constexpr int kDialogWidthTwips = 6120;
constexpr int kDialogHeightTwips = 5355;
constexpr int kPageListPercent = 32;

// Each caption stands over its field, so a field has the page's width
// however long its caption is, and the page stays usable when narrow.
QFormLayout* NewForm(QWidget* owner) {
    auto* form = new QFormLayout(owner);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// A caption over its field, on one line: a caption broken into lines beside
// or over a wide field ("First column of the / source text:") reads as two
// settings. A page narrower than a caption scrolls sideways.
QLabel* CaptionLabel(const QString& text) { return new QLabel(text); }

// A check box whose caption (a sentence) breaks into lines beside it: the
// box, and beside it a label that toggles it when clicked.
class WrappedCheck : public QWidget {
public:
    WrappedCheck(const QString& caption, QCheckBox* box) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = CaptionLabel(caption);
        label->setWordWrap(true);
        label->setBuddy(box);
        // The label has no click signal of its own, so its events pass through this widget first.
        label->installEventFilter(this);
        box_ = box;
        row->addWidget(box, 0, Qt::AlignTop);
        row->addWidget(label, 1);
    }

protected:
    // Just the label is watched; the box handles its own clicks, so one click never toggles twice.
    // The base class's answer lets the label still receive the event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && box_->isEnabled()) box_->toggle();
        return QWidget::eventFilter(watched, event);
    }

private:
    QCheckBox* box_ = nullptr;
};

bool IsPage(const pugi::xml_node& element) { return std::string(element.name()) == "CASE" && IsVisibleCase(element); }

// Any child that is not a CASE counts, even one hidden by VISIBLE. AddSetting also relies on this
// to tell a plain choice from a list whose CASEs carry settings.
bool HasSettings(const pugi::xml_node& page) {
    for (const pugi::xml_node child : page.children())
        if (std::string(child.name()) != "CASE") return true;
    return false;
}

}  // namespace

// No VISIBLE attribute means visible. This is stricter than the test in AddSetting: a CASE with
// VISIBLE="0" is left out, while a setting with the same value is shown.
bool IsVisibleCase(const pugi::xml_node& element) {
    const pugi::xml_attribute visible = element.attribute("VISIBLE");
    return !visible || QString::fromUtf8(visible.value()).compare("true", Qt::CaseInsensitive) == 0;
}

// The document is held by reference and the writers keep nodes inside it, so it must outlive the
// dialog and keep those nodes while the dialog is open.
OptionsDialog::OptionsDialog(QWidget* owner, OptionsDocument& document, const QString& title, const QString& root,
                             const QStringList& pages)
    : QDialog(owner), document_(document) {
    setObjectName("OptionsDialog");
    SetHelpTopic(*this, "options");
    setWindowTitle(title);
    pages_ = new QTreeWidget;
    pages_->setObjectName("OptionPages");
    pages_->setHeaderHidden(true);
    pages_->setIndentation(pages_->fontMetrics().averageCharWidth() * 2);  // room for the captions in a narrow list
    stack_ = new QStackedWidget;
    auto* splitter = new QSplitter;
    splitter->addWidget(pages_);
    splitter->addWidget(stack_);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    AddDialogHelp(*this, *buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);

    // A root that selects nothing gives a null node, which has no children and no settings, so the
    // tree stays empty instead of failing.
    pugi::xml_node top = root.isEmpty() ? document.Document().document_element()
                                        : document.Select(root.toStdString());
    if (pages.isEmpty()) {
        for (const pugi::xml_node page : top.children())
            if (IsPage(page)) AddPage(page, nullptr);
        // Settings of the document's own (the workspace's description) on a last page of their own.
        if (top != document.Document().document_element() && HasSettings(top)) AddRootPage(top);
    } else {
        // A path that finds nothing yields a null node whose name is empty, so IsPage refuses it.
        // Settings directly under the root get no page in this branch.
        for (const QString& path : pages)
            if (const pugi::xml_node page = document.Select(path.toStdString(), {}, top); IsPage(page)) AddPage(page, nullptr);
    }
    // Connected before the first item is selected below, so that selection already brings up the
    // matching stack page. The item is null when nothing is current.
    connect(pages_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) stack_->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    pages_->expandAll();
    // The first page that holds settings is shown first.
    QTreeWidgetItemIterator it(pages_);
    // The fallback when no page has settings is the first item in the tree; with an empty tree
    // this is null and nothing is selected.
    QTreeWidgetItem* first = *it;
    for (; *it; ++it)
        if ((*it)->data(0, kHasSettingsRole).toBool()) {
            first = *it;
            break;
        }
    if (first) pages_->setCurrentItem(first);
    // Must come last: it measures the finished pages, the tree's captions and the button box.
    FitToPages(*splitter, layout->spacing());
}

// At the designed size (6120 x 5355 twips, about 400 x 360 pixels) the
// captions broke over several lines and a page's last options lay below
// its bottom. The page list takes its captions' width (at least its share
// of the designed width); a page takes the width of a caption line of
// kCaptionCharacters and the height its options need there.
void OptionsDialog::FitToPages(QSplitter& splitter, int spacing) {
    constexpr int kCaptionCharacters = 64;
    // At 96 dpi a pixel is 15 twips, so the designed size comes to 408 x 357 pixels.
    const PaneGeometry geometry(logicalDpiX());
    const QSize designed(geometry.ToPixels(kDialogWidthTwips), geometry.ToPixels(kDialogHeightTwips));
    // Room for the list's border on both sides and for a vertical scroll bar, so captions are not
    // cut when the bar appears.
    const int frame = 2 * pages_->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int captions = 0;  // the widest caption with its indentation
    for (QTreeWidgetItemIterator it(pages_); *it; ++it) {
        // A top item counts one step of indentation, as the tree keeps room for its expander
        // there; its child counts two.
        int depth = 1;
        for (const QTreeWidgetItem* up = (*it)->parent(); up; up = up->parent()) ++depth;
        captions = std::max(captions, depth * pages_->indentation() + pages_->fontMetrics().horizontalAdvance((*it)->text(0)));
    }
    // With a designed width of 408 pixels the share is 408 * 32 / 100 = 130; captions needing 170
    // with the frame make the list 170 wide.
    const int listWidth = std::max(designed.width() * kPageListPercent / 100, captions + frame);
    // A line of lower-case letters: the font's own average width is unreliable (some fonts give half).
    int pageWidth = fontMetrics().horizontalAdvance(QString(kCaptionCharacters, QLatin1Char('n')));
    // Wider where a field's caption (on one line) needs it.
    for (int i = 0; i < stack_->count(); ++i)
        if (auto* scroll = qobject_cast<QScrollArea*>(stack_->widget(i)); scroll && scroll->widget())
            pageWidth = std::max(pageWidth, scroll->widget()->minimumSizeHint().width() + 2 * scroll->frameWidth() +
                                                style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // A second pass, because the height of wrapped check box captions depends on the final
    // pageWidth, which the loop above may still have widened.
    int pageHeight = 0;
    for (int i = 0; i < stack_->count(); ++i) {
        auto* scroll = qobject_cast<QScrollArea*>(stack_->widget(i));
        QWidget* body = scroll ? scroll->widget() : nullptr;
        if (!body) continue;
        // Pages with wrapped labels answer for a given width; for the others the size hint's
        // height does not depend on it.
        const int height = body->hasHeightForWidth() ? body->heightForWidth(pageWidth) : body->sizeHint().height();
        pageHeight = std::max(pageHeight, height + 2 * scroll->frameWidth());
    }
    const QMargins margins = layout()->contentsMargins();
    const int buttons = findChild<QDialogButtonBox*>()->sizeHint().height();
    QSize wanted(listWidth + splitter.handleWidth() + pageWidth + margins.left() + margins.right(),
                 pageHeight + spacing + buttons + margins.top() + margins.bottom());
    // The designed size is the lower bound and the screen the upper one. The screen is applied
    // afterwards, so it wins on a small display.
    wanted = wanted.expandedTo(designed);
    const QScreen* shown = parentWidget() && parentWidget()->screen() ? parentWidget()->screen() : screen();
    // Nine tenths of the free area: 1920 x 1040 allows at most 1728 x 936. Pages that no longer
    // fit in height scroll.
    if (shown) wanted = wanted.boundedTo(shown->availableGeometry().size() * 9 / 10);
    resize(wanted);
    // The list keeps its measured width and the pages take what is left, so a cut made for the
    // screen falls on the pages.
    splitter.setSizes({listWidth, wanted.width() - listWidth});
}

// parentItem is a QTreeWidgetItem passed untyped, or null for a top page. Pages are added depth
// first: A with a child A1, followed by B, get the stack indexes 0, 1 and 2.
void OptionsDialog::AddPage(const pugi::xml_node& page, void* parentItem) {
    auto* item = parentItem ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parentItem))
                            : new QTreeWidgetItem(pages_);
    item->setText(0, Caption(page));
    // The index stays valid because pages are only ever appended to the stack, never removed or
    // moved.
    item->setData(0, Qt::UserRole, stack_->addWidget(BuildPage(page)));
    item->setData(0, kHasSettingsRole, HasSettings(page));
    for (const pugi::xml_node child : page.children())
        if (IsPage(child)) AddPage(child, item);
}

// Does not descend into child CASEs, unlike AddPage: the constructor has already given the visible
// ones top pages of their own.
void OptionsDialog::AddRootPage(const pugi::xml_node& root) {
    auto* item = new QTreeWidgetItem(pages_);
    item->setText(0, Caption(root));
    item->setData(0, Qt::UserRole, stack_->addWidget(BuildPage(root)));
    item->setData(0, kHasSettingsRole, false);  // never the page shown first
}

QWidget* OptionsDialog::BuildPage(const pugi::xml_node& page) {
    auto* body = new QWidget;
    QFormLayout* form = NewForm(body);
    if (!HasSettings(page)) form->addRow(CaptionLabel("Choose a page on the left."));
    // Child CASEs are passed along too, but AddSetting has no branch for that name and adds
    // nothing for them.
    for (const pugi::xml_node element : page.children()) AddSetting(element, *form);
    auto* scroll = new QScrollArea;
    // The body follows the width of the view, which is what makes wrapped captions break anew when
    // the dialog is resized.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the body. Qt wants the body's layout in place before this
    // call, which NewForm has seen to.
    scroll->setWidget(body);
    return scroll;
}

// Adds the control for one element and recurses for frames and nested settings. An element of an
// unknown kind gets no control and no writer, so its stored values survive a save unchanged.
void OptionsDialog::AddSetting(const pugi::xml_node& element, QFormLayout& form) {
    // Returning here also means no writer, so a hidden setting keeps its value. A missing VISIBLE
    // or any other text shows the setting.
    if (Attr(element, "VISIBLE").compare("false", Qt::CaseInsensitive) == 0) return;  // kept by the system itself
    const std::string kind = element.name();
    const QString caption = Caption(element);
    if (kind == "BOOL") {
        auto* box = new QCheckBox;
        box->setObjectName(Attr(element, "NAME"));
        box->setAccessibleName(caption);
        // Anything but "true" in any case, a missing VALUE included, shows as unchecked and is
        // written back as "false".
        box->setChecked(Attr(element, "VALUE").compare("true", Qt::CaseInsensitive) == 0);
        form.addRow(new WrappedCheck(caption, box));
        // The closure copies the node handle and the widget pointer. The widget ends up as a child
        // of the dialog, which also owns writers_, so the pointer holds for as long as Apply can
        // be called.
        writers_.push_back([element, box] { SetAttr(element, "VALUE", box->isChecked() ? "true" : "false"); });
    } else if (kind == "TEXT" || kind == "FILE") {
        auto* edit = new QLineEdit(Attr(element, "VALUE"));
        edit->setObjectName(Attr(element, "NAME"));
        edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * kTextFieldCharacters);
        QWidget* field = edit;
        if (kind == "FILE") {
            field = new QWidget;
            auto* row = new QHBoxLayout(field);
            row->setContentsMargins(0, 0, 0, 0);
            auto* browse = new QPushButton("Browse...");
            row->addWidget(edit, 1);
            row->addWidget(browse);
            // The current text goes in as the starting value, and the field changes only when the
            // chooser reports a choice.
            connect(browse, &QPushButton::clicked, this, [edit, caption] {
                QString folder = edit->text();
                if (DialogService::ChooseDirectory(caption, folder)) edit->setText(folder);
            });
        }
        form.addRow(CaptionLabel(caption + ":"), field);
        writers_.push_back([element, edit] { SetAttr(element, "VALUE", edit->text()); });
    } else if (kind == "LIST") {
        // Hidden CASEs are dropped first, so they affect neither the choice test nor the count of
        // pages below.
        std::vector<pugi::xml_node> cases;
        for (const pugi::xml_node child : element.children("CASE"))
            if (IsVisibleCase(child)) cases.push_back(child);
        // A list of CASEs holding settings of their own is a keyed list of pages.
        const bool choice = std::none_of(cases.begin(), cases.end(), [](const pugi::xml_node& c) { return HasSettings(c); });
        // The frame bears the CASE's caption and the list's own caption is not shown. Such a list
        // has no writer for its VALUE; the settings inside bring their own.
        if (!choice && cases.size() == 1) {  // one page of settings: one frame
            auto* group = new QGroupBox(Caption(cases.front()));
            QFormLayout* inner = NewForm(group);
            for (const pugi::xml_node setting : cases.front().children()) AddSetting(setting, *inner);
            form.addRow(group);
            return;
        }
        // Several keyed pages: an outer frame for the list and inside it one frame for each
        // visible CASE.
        if (!choice) {
            auto* group = new QGroupBox(caption);
            QFormLayout* inner = NewForm(group);
            for (const pugi::xml_node& c : cases) {
                auto* sub = new QGroupBox(Caption(c));
                QFormLayout* subForm = NewForm(sub);
                for (const pugi::xml_node setting : c.children()) AddSetting(setting, *subForm);
                inner->addRow(sub);
            }
            form.addRow(group);
            return;
        }
        auto* combo = new QComboBox;
        combo->setObjectName(Attr(element, "NAME"));
        // The user sees the caption while the item's data carries the NAME, which is what VALUE
        // stores.
        for (const pugi::xml_node& c : cases) combo->addItem(Caption(c), Attr(c, "NAME"));
        // findData gives -1 for a VALUE that matches no visible CASE, and the maximum turns that
        // into the first entry: with A and B listed, "B" selects 1 and "X" selects 0.
        combo->setCurrentIndex(std::max(0, combo->findData(Attr(element, "VALUE"))));
        // Sizes the box for a minimum of 8 characters instead of its longest entry, so one long
        // caption does not widen the whole page.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(kTextFieldCharacters / 2);
        form.addRow(CaptionLabel(caption + ":"), combo);
        writers_.push_back([element, combo] {
            // A list without visible CASEs has no current entry (index -1); its VALUE is then left
            // alone.
            if (combo->currentIndex() >= 0) SetAttr(element, "VALUE", combo->currentData().toString());
        });
        // Settings that qualify the choice follow it.
        for (const pugi::xml_node setting : element.children())
            if (std::string(setting.name()) != "CASE") AddSetting(setting, form);
    } else if (kind == "STRINGS") {
        auto* list = new QListWidget;
        list->setObjectName(Attr(element, "NAME"));
        // Filled in step with the list, so row i of the widget and strings[i] are the same STRING.
        // Sorting or moving rows would break the writer below, which pairs them by index.
        std::vector<pugi::xml_node> strings;
        for (const pugi::xml_node string : element.children("STRING")) {
            auto* item = new QListWidgetItem(Attr(string, "VALUE"), list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Attr(string, "CHECKED").compare("true", Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                                  : Qt::Unchecked);
            strings.push_back(string);
        }
        list->setMaximumHeight(120);
        form.addRow(CaptionLabel(caption + ":"), list);
        writers_.push_back([strings, list] {
            for (int i = 0; i < list->count(); ++i)
                SetAttr(strings[i], "CHECKED", list->item(i)->checkState() == Qt::Checked ? "true" : "false");
        });
    } else if (kind == "COLOR") {
        AddColour(element, form);
    } else if (kind == "FONT") {
        AddFont(element, form);
    } else if (kind == "GROUP") {
        auto* group = new QGroupBox(caption);
        QFormLayout* inner = NewForm(group);
        for (const pugi::xml_node setting : element.children()) AddSetting(setting, *inner);
        form.addRow(group);
    }
}

// A colour as the options store it (red + 256 * green + 65536 * blue, in
// FORECOLOR or, for a background, BACKCOLOR), edited as "#RRGGBB".
void OptionsDialog::AddColour(const pugi::xml_node& element, QFormLayout& form) {
    // FORECOLOR is used when present and also when neither attribute exists; BACKCOLOR only when
    // it stands alone. The writer uses the same choice, so a colour returns to the attribute it
    // came from.
    const char* attribute = element.attribute("FORECOLOR") || !element.attribute("BACKCOLOR") ? "FORECOLOR" : "BACKCOLOR";
    const int stored = element.attribute(attribute).as_int();
    // Red sits in the lowest byte: 33023 splits into 255, 128 and 0, shown as "#FF8000". A missing
    // attribute reads as 0, black.
    const QColor colour(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
    auto* edit = new QLineEdit(colour.name().toUpper());
    edit->setObjectName(Attr(element, "NAME"));
    // The validator must match the whole text, so a half-typed "#FF80" can stand in the field but
    // does not count as acceptable.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("#[0-9A-Fa-f]{6}"), edit));
    auto* swatch = new QLabel;
    swatch->setFixedSize(32, 16);
    const auto paint = [swatch, edit] {
        swatch->setStyleSheet(QString("background: %1; border: 1px solid gray;").arg(edit->hasAcceptableInput() ? edit->text() : "transparent"));
    };
    // The text was set before the signal is connected, so the swatch needs this first call to show
    // the stored colour.
    paint();
    connect(edit, &QLineEdit::textChanged, swatch, paint);
    auto* field = new QWidget;
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    row->addWidget(swatch);
    form.addRow(CaptionLabel(Caption(element) + ":"), field);
    // A value not yet complete leaves the stored colour.
    writers_.push_back([element, edit, attribute] {
        if (!edit->hasAcceptableInput()) return;
        const QColor c(edit->text());
        // The reverse of the split above: "#FF8000" gives 255 + 256 * 128 + 0 = 33023.
        SetAttr(element, attribute, QString::number(c.red() + 256 * c.green() + 65536 * c.blue()));
    });
}

// A font: its face (empty: the system's fixed font), size in points, bold, italic.
void OptionsDialog::AddFont(const pugi::xml_node& element, QFormLayout& form) {
    const QString name = Attr(element, "NAME");
    auto* face = new QLineEdit(Attr(element, "FONTNAME"));
    // The face carries the plain NAME and the other controls a suffix, so a field check registered
    // under NAME finds the face.
    face->setObjectName(name);
    auto* size = new QSpinBox;
    size->setObjectName(name + "Size");
    size->setRange(4, 72);
    // A missing SIZE reads as 10, and a stored size outside the range is pulled in: 100 shows as
    // 72, which is then what a save writes.
    size->setValue(std::clamp(element.attribute("SIZE").as_int(10), 4, 72));
    auto* bold = new QCheckBox("Bold");
    bold->setObjectName(name + "Bold");
    bold->setChecked(Attr(element, "BOLD").compare("true", Qt::CaseInsensitive) == 0);
    auto* italic = new QCheckBox("Italic");
    italic->setObjectName(name + "Italic");
    italic->setChecked(Attr(element, "ITALIC").compare("true", Qt::CaseInsensitive) == 0);
    // The face on a line of its own, its size and style below it.
    auto* field = new QWidget;
    auto* lines = new QVBoxLayout(field);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(face);
    auto* style = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{size, bold, italic}) style->addWidget(w);
    style->addStretch();
    lines->addLayout(style);
    form.addRow(CaptionLabel(Caption(element) + ":"), field);
    writers_.push_back([element, face, size, bold, italic] {
        // Trimmed so that a face of blanks is stored as empty, the value that stands for the
        // system's fixed font.
        SetAttr(element, "FONTNAME", face->text().trimmed());
        SetAttr(element, "SIZE", QString::number(size->value()));
        SetAttr(element, "BOLD", bold->isChecked() ? "true" : "false");
        SetAttr(element, "ITALIC", italic->isChecked() ? "true" : "false");
    });
}

namespace {
// One listener shared by all dialogs. Being a local static it is built at the first call, so it
// can be set during start-up whatever the order in which globals are built.
std::function<void(OptionsDocument&)>& SavedListener() {
    static std::function<void(OptionsDocument&)> listener;
    return listener;
}
}  // namespace

// Replaces the previous listener; an empty function turns the notice off.
void OptionsDialog::SetSavedListener(std::function<void(OptionsDocument&)> listener) {
    SavedListener() = std::move(listener);
}

// Every writer runs, whether or not its control was touched. On failure `error` gets the text from
// Save, the listener is not called, and the values stay written in the document in memory.
bool OptionsDialog::Apply(QString& error) {
    for (const auto& write : writers_) write();
    std::string problem;
    if (document_.Save(problem)) {
        if (SavedListener()) SavedListener()(document_);
        return true;
    }
    error = QString::fromStdString(problem);
    return false;
}

// Checks run in the order they were added, and several may be given for the same name.
void OptionsDialog::SetFieldCheck(const QString& name, FieldCheck check) { checks_.emplace_back(name, std::move(check)); }

bool OptionsDialog::FieldsPassTheirChecks() {
    for (const auto& [name, check] : checks_) {
        auto* field = findChild<QLineEdit*>(name);
        // The search is for a line edit of that name, so a check on a hidden setting or another
        // kind of control is skipped, not refused.
        if (!field) continue;
        const QString problem = check(field->text());
        if (problem.isEmpty()) continue;
        DialogService::MessageBox(problem, windowTitle(), {"OK"}, DialogIcon::Warning);
        // Finds the tree item whose stack page contains the field and makes it current, which
        // switches the stack. This comes before setFocus so that the field is on the visible page
        // when it takes the focus.
        for (QTreeWidgetItemIterator it(pages_); *it; ++it)
            if (stack_->widget((*it)->data(0, Qt::UserRole).toInt())->isAncestorOf(field)) pages_->setCurrentItem(*it);
        field->setFocus();
        field->selectAll();
        return false;
    }
    return true;
}

// Both early returns leave the dialog open with the user's input intact; the base class closes it
// only after a successful save.
void OptionsDialog::accept() {
    if (!FieldsPassTheirChecks()) return;
    QString error;
    if (!Apply(error)) {
        DialogService::MessageBox(error, windowTitle(), {"OK"}, DialogIcon::Critical);
        return;
    }
    QDialog::accept();
}
