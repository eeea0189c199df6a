/*
 * Turns a query template and a list of input ids into the text of a query that can be run.
 * InstantiateQuery groups the ids by type, then copies every top-level object element into a fresh
 * document once per group, numbers the copy's fetch levels and restricts it to the group's ids. A
 * copy whose restriction is refused is taken out again, so the text holds just the accepted ones.
 * The source query is only read; all edits fall on the copies.
 */
#include "controls/queryviewer/QueryInstance.h"

#include <map>
#include <sstream>

namespace queryviewer {

namespace {

constexpr const char* kFetchElements[] = {"fetchid",      "fetchtype",   "fetchattr",
                                          "fetchconst",   "fetchdisplay", "fetchorigin"};

bool IsFetch(const pugi::xml_node& node) {
    for (const char* name : kFetchElements)
        if (std::string_view(node.name()) == name) return true;
    return false;
}

QString KeyCaption(const char* kind, int level) { return QString("~%1~%2~").arg(QLatin1String(kind)).arg(level); }

// For kind "id" and level 1 this appends a fetchid element with as="[~id~1~]". CaptionOfField
// later strips the brackets, and the tildes left at both ends are what IsKeyCaption uses to keep
// the column out of the report.
void AddHiddenFetch(pugi::xml_node object, const char* kind, int level) {
    pugi::xml_node fetch = object.append_child((std::string("fetch") + kind).c_str());
    fetch.append_attribute("as") = ("[" + KeyCaption(kind, level) + "]").toStdString().c_str();
    fetch.append_attribute("tag") = level;
    fetch.append_attribute("visible") = "false";
}

// Puts `condition` under the child `name` of `object`, and-ed with the
// condition already there.
void AddCondition(pugi::xml_node object, const char* name, const pugi::xml_node& condition) {
    pugi::xml_node holder = object.child(name);
    if (!holder) {
        object.append_child(name).append_copy(condition);
        return;
    }
    // The old condition is noted before "and" is appended, then copied into it and removed from
    // the holder: A under cond becomes and(new, A). An empty holder ends up with an "and" around
    // the new condition alone.
    pugi::xml_node previous = holder.first_child();
    pugi::xml_node both = holder.append_child("and");
    both.append_copy(condition);
    if (previous) {
        both.append_copy(previous);
        holder.remove_child(previous);
    }
}

// Searches depth first in document order and never returns `node` itself, so an object wrapped in
// other elements is found too.
pugi::xml_node FirstDescendantObject(const pugi::xml_node& node) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (std::string_view(child.name()) == "object") return child;
        if (pugi::xml_node found = FirstDescendantObject(child)) return found;
    }
    return {};
}

}  // namespace

std::vector<TypeGroup> GroupByType(const QStringList& ids) {
    std::vector<TypeGroup> groups;
    std::map<QString, std::size_t> byType;  // folded type name -> group
    for (const QString& id : ids) {
        const qsizetype hash = id.indexOf(u'#');
        // Covers both a missing "#" (-1) and an empty type name (0).
        if (hash <= 0) continue;
        bool number = false;
        const qlonglong value = id.mid(hash + 1).toLongLong(&number);
        if (!number) continue;
        const QString type = id.left(hash);
        // groups.size() is the index the new group is about to get; for a known type the stored
        // index stays. "Job#12", "Task#3", "JOB#07" give {JOB, "12,7"} and {Task, "3"}.
        auto [at, added] = byType.try_emplace(type.toCaseFolded(), groups.size());
        if (added) groups.push_back({type, {}});
        TypeGroup& group = groups[at->second];
        group.type = type;  // the last id's spelling names the group
        if (!group.numbers.isEmpty()) group.numbers += u',';
        group.numbers += QString::number(value);
    }
    return groups;
}

QString TypeKeyCaption(int level) { return KeyCaption("type", level); }
QString IdKeyCaption(int level) { return KeyCaption("id", level); }

void TagFetchLevels(pugi::xml_node object, int level) {
    for (; object; object = FirstDescendantObject(object)) {
        bool tagged = false;
        for (pugi::xml_node child : object.children()) {
            if (child.type() != pugi::node_element || !IsFetch(child)) continue;
            // Appending alone would leave a second "tag" beside one the template already carries.
            child.remove_attribute("tag");
            child.append_attribute("tag") = level;
            tagged = true;
        }
        // An object without fetch elements uses up no level, so numbers stay consecutive. The
        // hidden fetches are added after the child loop because they are fetch elements themselves
        // and would otherwise be visited and tagged again.
        if (!tagged) continue;
        AddHiddenFetch(object, "type", level);
        AddHiddenFetch(object, "id", level);
        ++level;
    }
}

bool RestrictToObjects(pugi::xml_node object, const QString& type, const QString& numbers,
                       const AppliesToType& applies) {
    if (type.compare(QLatin1String("FOLDER"), Qt::CaseInsensitive) == 0) return false;
    const std::string typeName = type.toStdString();
    if (!applies || !applies(object, typeName)) return false;
    // The scratch document owns the two tests only until return; AddCondition puts deep copies
    // into `object`. Both refusals come before this point, so a refused object gains no condition.
    pugi::xml_document scratch;
    pugi::xml_node typeTest = scratch.append_child("type");
    typeTest.append_attribute("name") = typeName.c_str();
    AddCondition(object, "objecttype", typeTest);
    pugi::xml_node idTest = scratch.append_child("id");
    idTest.append_attribute("in") = numbers.toStdString().c_str();
    AddCondition(object, "cond", idTest);
    return true;
}

QueryInstance InstantiateQuery(const pugi::xml_node& query, const QStringList& inputIds, const AppliesToType& applies) {
    QueryInstance instance;
    pugi::xml_document document;
    pugi::xml_node run = document.append_child("query");
    run.append_attribute("name") = query.attribute("name").value();
    for (const TypeGroup& group : GroupByType(inputIds)) {
        for (pugi::xml_node object : query.children("object")) {
            pugi::xml_node copy = run.append_copy(object);
            // Numbering comes first, so `applies` is handed the copy with its tags and hidden
            // fetches already in place.
            TagFetchLevels(copy, 1);
            if (RestrictToObjects(copy, group.type, group.numbers, applies)) ++instance.objects;
            else run.remove_child(copy);
        }
    }
    std::ostringstream text;
    document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
    instance.text = text.str();
    return instance;
}

}  // namespace queryviewer
