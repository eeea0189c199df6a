#include "services/javaintake/Texts.h"

#include "workspace/FrontEnd.h"

std::string JavaText(const FrontEnd& frontEnd, int id, const std::vector<std::string>& values) {
    StringTable table;
    std::string error;
    if (!table.Load(frontEnd.GetZivoName(FrontEnd::kDataFolder) + "/strings/javaintake.txt", error)) return error;
    return table.Fill(id, values);
}
