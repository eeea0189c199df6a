#include "controls/bmsview/core/ScreenRtf.h"

#include <algorithm>

namespace bms {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kRowBorder[] = "\\u9474\\'a6";  // the box's left or right edge
constexpr char kRowEnd[] = "\\u9474\\'a6\\par\\u9474\\'a6";  // right edge, paragraph end, next left edge

class RtfScreen {
public:
    RtfScreen(const FieldFile& file, QByteArray& out) : width_(file.width), height_(file.height), out_(out) {}

    void Write(const FieldFile& file, const ScreenOrder& order) {
        Line("{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset204{}Courier New;;}}");
        Line("{\\colortbl\\red0\\green0\\blue0;\\red210\\green210\\blue210;\\red255\\green255\\blue255;}\\fs17");
        Line("{\\pard \\ri227 \\shading1000\\cbpat2");
        Border("\\u9484\\'2b", "\\u9488\\'2b\\par");
        Line(kRowBorder);
        for (const OrderItem& item : order.Items()) {
            Field(file.Field(item.field));
            out_ += kLineEnd;
        }
        Fill(width_ * height_ - position_);
        out_ += kLineEnd;
        Line(QByteArray(kRowBorder) + "\\par");
        Border("\\u9492\\'2b", "\\u9496\\'2b\\par");
        Line("} }");
    }

private:
    void Line(const QByteArray& text) { out_ += text + kLineEnd; }

    void Border(const char* left, const char* right) {
        out_ += left;
        for (int i = 0; i < width_; ++i) out_ += "\\u9472\\'2d";
        out_ += right;
        out_ += kLineEnd;
    }

    // Blanks for `cells` cells from the output position, closing each row
    // that fills up (but the last).
    void Fill(int cells) {
        while (cells > 0) {
            const int column = position_ % width_;
            if (cells + column < width_) {
                out_.append(cells, ' ');
                position_ += cells;
                return;
            }
            const int rest = width_ - column;
            out_.append(rest, ' ');
            if (position_ / width_ + 1 != height_) out_ += kRowEnd;
            position_ += rest;
            cells -= rest;
        }
    }

    void Field(const BmsField& field) {
        Fill(width_ * (field.Top - 1) + field.Left - 1 - position_);
        out_ += field.Attributes & kProtected ? "{\\chcbpat1 " : "{\\chcbpat2 ";
        // Cells past the screen's last one are not written: the box stays
        // whole and the document's size stays bounded by the screen.
        const int cells = std::clamp(width_ * height_ - position_, 0, field.Length);
        const QString text = field.InitText.left(cells);
        for (QChar c : text) Character(c);
        out_.append(cells - int(text.size()), ' ');
        out_ += '}';
        position_ += field.Length;
        // A field that ends a row closes it, unless it is the last row or beyond.
        if (field.Length != 0 && position_ % width_ == 0 && position_ / width_ < height_) out_ += kRowEnd;
    }

    void Character(QChar c) {
        const char16_t code = c.unicode();
        if (code == u'\\' || code == u'{' || code == u'}') {
            out_ += '\\';
            out_ += char(code);
        } else if (code < 0x20) {
            out_ += ' ';
        } else if (code < 0x80) {
            out_ += char(code);
        } else {
            out_ += "\\u" + QByteArray::number(int(int16_t(code))) + '?';
        }
    }

    const int width_, height_;
    int position_ = 0;
    QByteArray& out_;
};

}  // namespace

QByteArray ScreenRtf(const FieldFile& file, const ScreenOrder& order) {
    QByteArray out;
    if (!file.HasScreen()) return out;
    RtfScreen(file, out).Write(file, order);
    return out;
}

}  // namespace bms
