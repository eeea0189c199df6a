#pragma once
// Tables the base library keeps beside a node arena's memory (comments, words
// kept beside nodes, shared texts): each is dropped when its arena goes, from
// the one release hook of the process. Internal to the base library.
class NodeArena;

// Installs the release hook that drops every table of an arena that goes.
void WatchNodeArenas();
// Drops the shared texts of an arena that goes (NodeText.cpp).
void DropTextsOfArena(const NodeArena& arena);
