/*
 * Keeps two key lists: MakeRoots replaces the roots, while the rebuild list only grows in these
 * methods, so Rebuild can bring back roots that were dropped.
 */
#include "controls/diagramview/core/ViewState.h"

namespace diagram {

void DiagramViewState::MakeRoots(const QStringList& keys) {
    rootKeys.Clear();
    for (const QString& key : keys) {
        rootKeys.Add(key);
        rebuildKeys.Add(key);
    }
}

void DiagramViewState::Rebuild() {
    rootKeys.Clear();
    for (const QString& key : rebuildKeys.Keys()) rootKeys.Add(key);
}

void DiagramViewState::AddStartKey(const QString& key) {
    rootKeys.Add(key);
    rebuildKeys.Add(key);
}

void DiagramViewState::SetMirrored(bool mirrored) {
    expandLeft = mirrored;
    expandRight = !mirrored;
}

QString ViewCaption(const DiagramViewState& state, const ScopeDocument& scopes, const ViewTexts& texts) {
    // Both separators are cut, so "/ws/Flow.xml" under scope "Calls" gives "View (Flow.xml) -
    // Calls".
    const QString file = state.diagramFile.section(u'/', -1).section(u'\\', -1);
    QString caption = texts.view + QStringLiteral(" (") + file + u')';
    if (state.currentScope.compare(texts.noScope, Qt::CaseInsensitive) != 0)
        caption += QStringLiteral(" - ") + state.currentScope;
    // A scope removed since the drawing gives an empty signature, which differs from a non-empty
    // stored one.
    if (scopes.RelationSignature(state.currentScope).compare(state.scopeSignature, Qt::CaseInsensitive) != 0)
        caption = QString(texts.scopeChanged).replace(QStringLiteral("%1"), caption);
    return caption;
}

}  // namespace diagram
