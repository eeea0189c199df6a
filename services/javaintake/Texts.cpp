/*
 * Takes the table from ShippedStrings on each call and returns a string in either case, without
 * signalling failure separately.
 */
#include "services/javaintake/Texts.h"

#include "workspace/FrontEnd.h"
#include "workspace/Strings.h"

std::string JavaText(const FrontEnd& frontEnd, int id, const std::vector<std::string>& values) {
    const ShippedTable table = ShippedStrings(frontEnd.GetZivoName(FrontEnd::kDataFolder), "javaintake.txt");
    return table.loadError.empty() ? table.texts.Fill(id, values) : table.loadError;
}
