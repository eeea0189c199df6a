// Destinations of Save, Save Multiple and the batch: the diagram document's
// two-part extension, paths without one, and the types the view writes.
#include "controls/diagramview/DiagramFiles.h"

#include <gtest/gtest.h>

using diagramview::KnownExtension;
using diagramview::SplitDestination;

TEST(DiagramFilesTest, ADestinationSplitsIntoFolderBaseAndExtension) {
    const struct {
        const char* path;
        const char* folder;
        const char* base;
        const char* extension;
    } cases[] = {
        {"/out/BANK.dgm.xml", "/out", "BANK", "dgm.xml"},
        {"/out/*.DGM.XML", "/out", "*", "DGM.XML"},
        {"/out/calls-*.png", "/out", "calls-*", "png"},
        {"/out/a.b.svg", "/out", "a.b", "svg"},
        {"/out/plain", "/out", "plain", ""},
        {"/out/dot.", "/out", "dot", ""},
    };
    for (const auto& c : cases) {
        const auto destination = SplitDestination(c.path);
        EXPECT_EQ(destination.folder, c.folder) << c.path;
        EXPECT_EQ(destination.baseName, c.base) << c.path;
        EXPECT_EQ(destination.extension, c.extension) << c.path;
    }
}

TEST(DiagramFilesTest, OnlyTheWrittenTypesAreKnown) {
    for (const char* extension : {"dgm.xml", "SVG", "png", "pdf"}) EXPECT_TRUE(KnownExtension(extension)) << extension;
    for (const char* extension : {"xml", "emf", "", "dgm"}) EXPECT_FALSE(KnownExtension(extension)) << extension;
    // The batch finds a type by ".EXT)" in the filter.
    for (const char* extension : {"dgm.xml", "svg", "png", "pdf"})
        EXPECT_TRUE(diagramview::DiagramFileFilter().contains(QString(".%1)").arg(extension))) << extension;
}
