/*
 * Turns a tree of nested splits into its one-line text and back. Writing is a plain recursion over
 * the tree. Reading checks the version before the colon, runs a recursive descent parser over the
 * rest and last compares the pane names found with those the caller expects. The first failure
 * ends the reading with nullopt and a message in the caller's error string.
 */
#include "guikit/PaneSplit.h"

#include <algorithm>

namespace {

// Holds the text by reference, so the string must outlive the reader. The position only moves
// forward: each choice is settled by the next character, with no going back.
class Reader {
public:
    explicit Reader(const QString& text) : text_(text) {}

    std::optional<PaneSplit> Node(int depth) {
        // Nesting deeper than any window needs is not a layout of ours.
        if (depth > 16) return Fail("nested too deeply");
        if (!Take(u'(')) {
            const qsizetype start = at_;
            while (at_ < text_.size() && (text_[at_].isLetterOrNumber() || text_[at_] == u'_')) ++at_;
            if (at_ == start) return Fail("a pane name or \"(\" expected");
            return PaneSplit::Pane(text_.mid(start, at_ - start));
        }
        Qt::Orientation orientation;
        if (Take(u'h')) orientation = Qt::Horizontal;
        else if (Take(u'v')) orientation = Qt::Vertical;
        else return Fail("\"h\" or \"v\" expected");
        // At most four digits are taken, so toInt cannot overflow, yet "1000" is still read whole
        // and refused by the range check below. Without digits the share is 0 and is refused as
        // well.
        const qsizetype start = at_;
        while (at_ < text_.size() && at_ - start < 4 && text_[at_].isDigit()) ++at_;
        const int share = text_.mid(start, at_ - start).toInt();
        if (at_ == start || share < 1 || share > 999) return Fail("a share from 1 to 999 expected");
        if (!Take(u' ')) return Fail("\" \" expected");
        auto first = Node(depth + 1);
        // The inner call has already set the error, so the message keeps the place where the text
        // really broke.
        if (!first) return std::nullopt;
        if (!Take(u' ')) return Fail("\" \" expected");
        auto second = Node(depth + 1);
        if (!second) return std::nullopt;
        if (!Take(u')')) return Fail("\")\" expected");
        return PaneSplit::Split(orientation, share, std::move(*first), std::move(*second));
    }
    bool AtEnd() const { return at_ == text_.size(); }
    qsizetype At() const { return at_; }
    QString error;

private:
    bool Take(QChar c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    std::nullopt_t Fail(const char* why) {
        // The position counts from 1 within the text after the colon.
        error = QStringLiteral("%1 at %2").arg(QLatin1String(why)).arg(at_ + 1);
        return std::nullopt;
    }
    const QString& text_;
    qsizetype at_ = 0;
};

void CollectNames(const PaneSplit& node, QStringList& names) {
    if (node.IsPane()) names << node.name;
    for (const PaneSplit& part : node.parts) CollectNames(part, names);
}

}  // namespace

PaneSplit PaneSplit::Split(Qt::Orientation orientation, int share, PaneSplit first, PaneSplit second) {
    // The clamp keeps a built split within the shares that Node accepts, so its text can be read
    // again.
    PaneSplit split{{}, orientation, std::clamp(share, 1, 999), {}};
    split.parts.push_back(std::move(first));
    split.parts.push_back(std::move(second));
    return split;
}

QStringList PaneSplit::PaneNames() const {
    QStringList names;
    CollectNames(*this, names);
    return names;
}

namespace {
QString WriteNode(const PaneSplit& node) {
    if (node.IsPane()) return node.name;
    return QStringLiteral("(%1%2 %3 %4)")
        .arg(QLatin1Char(node.orientation == Qt::Horizontal ? 'h' : 'v'))
        .arg(node.share)
        .arg(WriteNode(node.parts[0]), WriteNode(node.parts[1]));
}
}  // namespace

QString WritePaneSplit(const PaneSplit& layout) { return QStringLiteral("%1:").arg(PaneSplit::kVersion) + WriteNode(layout); }

std::optional<PaneSplit> ReadPaneSplit(const QString& text, const QStringList& panes, QString& error) {
    const qsizetype colon = text.indexOf(u':');
    bool numeric = false;
    const int version = text.left(colon).toInt(&numeric);
    // A missing colon gives -1 and an empty version gives 0; both are refused here.
    if (colon < 1 || !numeric) {
        error = QStringLiteral("no version");
        return std::nullopt;
    }
    if (version != PaneSplit::kVersion) {
        error = QStringLiteral("a layout of version %1, not %2").arg(version).arg(PaneSplit::kVersion);
        return std::nullopt;
    }
    const QString body = text.mid(colon + 1);
    Reader reader(body);
    auto layout = reader.Node(0);
    if (!layout) {
        error = reader.error;
        return std::nullopt;
    }
    if (!reader.AtEnd()) {
        error = QStringLiteral("unexpected text at %1").arg(reader.At() + 1);
        return std::nullopt;
    }
    // Sorted lists are compared rather than sets, so a repeated name counts: "List,List" does not
    // match "List,Preview".
    QStringList found = layout->PaneNames(), expected = panes;
    found.sort();
    expected.sort();
    if (found != expected) {
        error = QStringLiteral("panes %1 instead of %2").arg(layout->PaneNames().join(u','), panes.join(u','));
        return std::nullopt;
    }
    return layout;
}
