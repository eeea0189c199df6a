/*
 * Checks that the four global analysis objects and the macro environment flag text can be cleared
 * and used again. The fixture creates the objects and resets them around each of its tests,
 * because they outlive a single test. FillAll dirties the objects, SliceEmpty reads the shared
 * slice part back, and the tests compare what is left after one object's Reset with what is left
 * after ResetAnalysisState.
 */
#include "VAZ/Common/AnalysisState.h"

#include "baselib/Node.h"
#include "baselib/NodeArena.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class VAZAnalysisState : public testing::Test {
protected:
    // Creation comes first so that the reset has objects to work on. From the second test on the
    // call finds them already there, and the reset is what clears them.
    void SetUp() override {
        CreateInfoObjects();
        ResetAnalysisState();
    }
    void TearDown() override { ResetAnalysisState(); }

    NodeArena arena_;
    // Members are initialised in declaration order, so the arena exists before the scope, and the
    // scope is open before the two nodes are created.
    NodeArena::Scope scope_{arena_};
    CNode* a_ = new CNode;
    CNode* b_ = new CNode;
};

// Every map of the four objects, each filled with one entry.
void FillAll(CNode* key) {
    for (SliceInfo* s : std::vector<SliceInfo*>{spec_info, dce_info, range_info, compl_info}) {
        for (NodeFlagMap* m : {s->nodeFlags1, s->nodeFlags2, s->nodeFlags3}) m->Insert(key, true);
        for (NodeLinkMap* m : {s->nodeLinks1, s->nodeLinks2}) m->Insert(key, key);
        // Any value but 0 would do: SliceEmpty demands 0, so a reset that forgets the status is
        // noticed.
        s->status = 7;
    }
    dce_info->dceFlags->Insert(key, true);
    dce_info->dceLinks->Insert(key, key);
    for (StructBasedInfo* s : {range_info, compl_info}) {
        s->structFlags->Insert(key, true);
        s->workCopy = s->copySource = key;
    }
}

bool SliceEmpty(const SliceInfo& s) {
    return s.status == 0 && s.nodeFlags1->IsEmpty() && s.nodeFlags2->IsEmpty() && s.nodeFlags3->IsEmpty() &&
           s.nodeLinks1->IsEmpty() && s.nodeLinks2->IsEmpty();
}

TEST_F(VAZAnalysisState, ResetsKeepWhatTheyMust) {
    ASSERT_NE(spec_info, nullptr);
    ASSERT_NE(dce_info, nullptr);
    FillAll(a_);

    dce_info->Reset();  // the slice part only
    EXPECT_TRUE(SliceEmpty(*dce_info));
    // The two dce maps lie outside the slice part, so their entries survive this Reset. Only
    // ResetAnalysisState empties them, as the next test shows.
    EXPECT_NE(dce_info->dceFlags->Find(a_), nullptr);
    EXPECT_EQ(dce_info->dceLinks->Find(a_)->value, a_);

    range_info->Reset();
    EXPECT_TRUE(SliceEmpty(*range_info));
    EXPECT_EQ(range_info->workCopy, nullptr);
    EXPECT_EQ(range_info->copySource, nullptr);
    EXPECT_TRUE(range_info->structFlags->IsEmpty());
    EXPECT_EQ(compl_info->workCopy, a_);  // the other object is untouched

    // The maps stay usable after a reset.
    range_info->nodeFlags1->Insert(b_, true);
    EXPECT_NE(range_info->nodeFlags1->Find(b_), nullptr);
}

TEST_F(VAZAnalysisState, NextProgramStartsFromNothing) {
    FillAll(a_);
    AddMacroEnvFlag(String("+A"));
    CreateInfoObjects();  // a second call replaces nothing
    EXPECT_EQ(compl_info->workCopy, a_);

    ResetAnalysisState();
    for (SliceInfo* s : std::vector<SliceInfo*>{spec_info, dce_info, range_info, compl_info}) {
        EXPECT_TRUE(SliceEmpty(*s));
    }
    EXPECT_TRUE(dce_info->dceFlags->IsEmpty());
    EXPECT_TRUE(dce_info->dceLinks->IsEmpty());
    for (StructBasedInfo* s : {range_info, compl_info}) {
        EXPECT_TRUE(s->structFlags->IsEmpty());
        EXPECT_EQ(s->workCopy, nullptr);
        EXPECT_EQ(s->copySource, nullptr);
    }
    EXPECT_EQ(GetMacroEnvFlags().ToConstChar(), "");
}

TEST_F(VAZAnalysisState, MacroEnvFlagsSortedAndUnique) {
    struct Case {
        std::vector<const char*> added;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{"+B", "+A", "+B"}, "+A+B"},
        {{""}, ""},
        {{"X", "", "A=1", "X"}, "A=1X"},
    };
    for (const Case& c : cases) {
        // Flags pile up from call to call, so each case has to start from an empty text.
        ResetAnalysisState();
        for (const char* flag : c.added) AddMacroEnvFlag(String(flag));
        EXPECT_EQ(GetMacroEnvFlags().ToConstChar(), c.text);
    }
}

TEST(VAZAnalysisStateObjects, OwnTheirMaps) {
    // Objects of their own build and free every map (checked under the
    // sanitizer build).
    StructBasedInfo range;
    DCEInfo dce;
    EXPECT_NE(range.structFlags, nullptr);
    EXPECT_NE(dce.dceLinks, nullptr);
    EXPECT_EQ(range.workCopy, nullptr);
    EXPECT_EQ(dce.status, 0);
}

}  // namespace
