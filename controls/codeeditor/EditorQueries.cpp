#include "controls/codeeditor/EditorQueries.h"

#include "controls/codeeditor/EditorShared.h"
#include "workspace/FrontEnd.h"

#include <QGuiApplication>

#include <pugixml.hpp>

std::optional<repository_query::RecordSet> ExecuteQuery(FrontEnd& frontEnd, const QString& text, const QString& scope) {
    ObjectModel* repository = frontEnd.Repository();
    if (!repository) return std::nullopt;
    const std::string source = text.toStdString();
    // A well-formed document of another kind holds no query object: nothing to run.
    pugi::xml_document document;
    const bool loaded = document.load_buffer(source.data(), source.size());
    if (loaded && std::string_view(document.document_element().name()) != "query")
        return repository_query::RecordSet();
    std::string error;
    // A text that is no XML is read again only for the message.
    const auto query = loaded ? repository_query::ReadQuery(document, error) : repository_query::ParseQuery(source, error);
    if (!query) {
        editor::MessageBox(QString::fromStdString(error), {"OK"}, DialogIcon::Critical, QStringLiteral("XML error"));
        return std::nullopt;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<repository_query::RecordSet> rows;
    try {
        rows = repository->RunQuery(*query, scope.isEmpty() ? frontEnd.CurrentProjectId() : scope.toStdString());
    } catch (const RepositoryError&) {
        rows = repository_query::RecordSet();  // a failed run reads as no rows
    }
    QGuiApplication::restoreOverrideCursor();
    return rows;
}
