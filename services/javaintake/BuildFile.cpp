/*
 * Turns the input of a build run into an Ant project whose one target defines the parse task and
 * then calls it. WriteBuildFile takes its text from BuildFileText, which sorts the class path
 * through SortClassPath, so the disk is looked at anew whenever a build file is written. Paths and
 * names from the input pass through AntLiteral before they become attribute values; the reference
 * to the jreDir property goes in unescaped, because Ant has to expand it.
 */
#include "services/javaintake/BuildFile.h"

#include "services/javaintake/Texts.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Trimmed(const std::string& text) {
    // Blanks and tabs go at both ends while those inside a path stay. Text made of nothing else
    // gives an empty string, which SortClassPath skips.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Ant expands "${name}" in attribute values; "$$" stands for one "$", so a
// path keeps its dollar signs.
std::string AntLiteral(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // "a$b" is written as "a$$b", which Ant reads back as "a$b".
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void AddFileList(pugi::xml_node task, const std::string& folder) {
    task.append_child("fileList").append_attribute("dir") = AntLiteral(folder).c_str();
}

void AddPathElement(pugi::xml_node classPath, const std::string& location) {
    classPath.append_child("pathElement").append_attribute("location") = AntLiteral(location).c_str();
}

}  // namespace

ClassPathEntries SortClassPath(const std::vector<std::string>& entries) {
    ClassPathEntries sorted;
    for (const std::string& entry : entries) {
        const std::string path = Trimmed(entry);
        std::error_code ignored;
        if (path.empty() || path == "...") continue;
        // The ending decides before the disk does: a folder named "x.jar" lands in neither list.
        // The comparison is case-sensitive.
        if (EndsWith(path, ".jar")) {
            if (fs::is_regular_file(path, ignored)) sorted.libraries.push_back(path);
        } else if (fs::is_directory(path, ignored)) {
            sorted.folders.push_back(path);
        }
    }
    return sorted;
}

std::string BuildFileText(const BuildFileInput& input) {
    // Escaped once here. The paths built from ws below must not go through AntLiteral again, or
    // their dollar signs would double a second time.
    const std::string ws = AntLiteral(input.workspaceFolder);
    pugi::xml_document document;
    pugi::xml_node project = document.append_child("project");
    project.append_attribute("name") = "VerifyJava";
    project.append_attribute("default") = "build";
    pugi::xml_node target = project.append_child("target");
    target.append_attribute("name") = "build";
    pugi::xml_node taskdef = target.append_child("taskdef");
    taskdef.append_attribute("name") = kParseTaskName;
    taskdef.append_attribute("classname") = kParseTaskClass;
    // Stands ahead of the parse task because the class path there refers to jreDir, and Ant runs
    // the tasks of a target in order.
    pugi::xml_node jre = target.append_child("property");
    jre.append_attribute("name") = "jreDir";
    jre.append_attribute("location") = AntLiteral(input.jreFolder).c_str();

    const std::string results = ws + "/" + kJavaResultFolder + "/";
    pugi::xml_node task = target.append_child(kParseTaskName);
    task.append_attribute("metricsFile") = (results + "metrics.xml").c_str();
    task.append_attribute("parsedTreeFile") = results.c_str();
    task.append_attribute("crossReferenceFolder") = (ws + "/" + kCrossReferenceFolder + "/").c_str();
    pugi::xml_node sources = task.append_child("fileList");
    sources.append_attribute("dir") = (ws + "/" + kJavaSourceFolder + "/").c_str();
    for (const std::string& name : input.fileNames)
        sources.append_child("file").append_attribute("name") = AntLiteral(name).c_str();

    const ClassPathEntries classPath = SortClassPath(input.classPath);
    for (const std::string& folder : classPath.folders) AddFileList(task, folder);
    pugi::xml_node libraries = task.append_child("classpath");
    libraries.append_child("pathElement").append_attribute("location") = "${jreDir}/lib/rt.jar";
    for (const std::string& library : classPath.libraries) AddPathElement(libraries, library);

    std::ostringstream text;
    document.save(text, "    ", pugi::format_default | pugi::format_save_file_text, pugi::encoding_utf8);
    return text.str();
}

bool WriteBuildFile(const std::string& path, const BuildFileInput& input, std::string& error) {
    const std::string text = BuildFileText(input);
    std::error_code ignored;
    // A failed removal is ignored; whether the file can be written is settled by the open and the
    // write below.
    fs::remove(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush brings out errors of buffered data while they can still be reported.
    if (!out.write(text.data(), std::streamsize(text.size())) || !out.flush()) {
        error = "Cannot write the build file " + path;
        return false;
    }
    return true;
}
