#include "controls/bmsview/BmsTexts.h"

#include "baselib/DataPath.h"
#include "workspace/Strings.h"

namespace bmsview {
namespace {

const StringTable& Table() {
    static const StringTable table = [] {
        StringTable texts;
        std::string error;
        texts.Load(DataFilePath("strings/bmsview.txt"), error);  // a missing table shows empty texts
        return texts;
    }();
    return table;
}

}  // namespace

QString Text(int id, const QString& value) {
    return QString::fromStdString(value.isNull() ? Table().Text(id) : Table().Fill(id, {value.toStdString()}));
}

}  // namespace bmsview
