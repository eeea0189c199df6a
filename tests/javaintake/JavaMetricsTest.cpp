// Java metrics: a source's values from the metrics file and their fold into
// the package, which is always taken over the package's verified sources.
#include "JavaIntakeTestKit.h"

#include "services/javaintake/JavaImport.h"
#include "services/javaintake/JavaMetrics.h"
#include "services/javaintake/JavaModelImport.h"
#include "services/javaintake/JavaRegistration.h"

namespace javaintake_test {
namespace {

using namespace javaintake;

std::string ValueOf(const std::vector<RecordAttr>& attrs, const std::string& name) {
    for (const RecordAttr& attr : attrs)
        if (attr.name == name) return attr.value;
    return "<none>";
}

TEST(JavaMetricValues, PercentagesAndNumbers) {
    EXPECT_EQ(StripPercent(""), "0");
    EXPECT_EQ(StripPercent("12.5%"), "12.5");
    EXPECT_EQ(StripPercent("12.5"), "12.5");
    EXPECT_DOUBLE_EQ(MetricNumber("12.5%", "x"), 12.5);
    EXPECT_DOUBLE_EQ(MetricNumber("", "x"), 0);
    // The whole text has to be a finite number with at most one "%" at its end. "1,5" has a number
    // only up to the comma, and "1e999" is beyond the range of a double.
    for (const char* bad : {"abc", "1,5", "12.5%%", "nan", "1e999"})
        EXPECT_THROW(MetricNumber(bad, "x"), MetricError) << bad;
    EXPECT_EQ(SumText(100), "100");
    EXPECT_EQ(SumText(1500.5), "1500.5");
}

TEST(JavaMetricValues, ASourceTakesItsValuesFromItsScope) {
    pugi::xml_document metrics;
    ASSERT_TRUE(metrics.load_file(ZIVO_FIXTURES_DIR "/java/metrics.xml"));
    const pugi::xml_node root = metrics.child("metric-result-set");
    const auto attrs = SourceMetricAttributes(MetricScope(root, "com.acme.Foo.java"), "com.acme.Foo.java");
    EXPECT_EQ(ValueOf(attrs, "CommentsRatio"), "12.5");          // blend: without "%"
    EXPECT_EQ(ValueOf(attrs, "AverageBlockDepth"), "0");         // blend, missing: 0
    EXPECT_EQ(ValueOf(attrs, "LinesofCode"), "40");              // sum: as written
    EXPECT_EQ(ValueOf(attrs, "Effort"), "1200.5");
    EXPECT_EQ(ValueOf(attrs, "NumberofFields"), "<none>");       // sum, missing: none
    EXPECT_EQ(ValueOf(attrs, "Abstractness"), "<none>");         // the package's own
    // A source without a scope in the file gets no attributes at all, not even the "0" that a
    // missing blend has within an existing scope.
    EXPECT_TRUE(SourceMetricAttributes(MetricScope(root, "com.acme.Gone.java"), "com.acme.Gone.java").empty());

    pugi::xml_document bad;
    bad.load_string("<s><metric-result name='Lines of Code' value='many'/></s>");
    EXPECT_THROW(SourceMetricAttributes(bad.child("s"), "a.B.java"), MetricError);
}

TEST(JavaMetricValues, TheFoldOverSources) {
    const std::vector<FoldInput> none;
    // No sources still give the full list of 27 attributes, blends as "0.00" and sums as "0". The
    // checks at index 0 and 10 fix the order of the list too.
    const auto empty = FoldSources(none);
    ASSERT_EQ(empty.size(), 27u);
    EXPECT_EQ(empty[0], std::make_pair(std::string("AverageNumberofParameters"), std::string("0.00")));
    EXPECT_EQ(empty[10], std::make_pair(std::string("LinesofCode"), std::string("0")));

    // Blends are averaged and sums are added: (12.5 + 7.5) / 2 gives "10.00", and 40 + 60 gives
    // "100". Only the second source has an Effort, so that sum is its 0.5 alone, and a blend that
    // neither has is "0.00".
    const std::vector<FoldInput> two = {{{{"CommentsRatio", "12.5"}, {"LinesofCode", "40"}}},
                                        {{{"CommentsRatio", "7.5"}, {"LinesofCode", "60"}, {"Effort", "0.5"}}}};
    const auto folded = FoldSources(two);
    auto value = [&](const std::string& name) {
        for (const auto& [attribute, text] : folded)
            if (attribute == name) return text;
        return std::string("<none>");
    };
    EXPECT_EQ(value("CommentsRatio"), "10.00");
    EXPECT_EQ(value("AverageNumberofParameters"), "0.00");
    EXPECT_EQ(value("LinesofCode"), "100");
    EXPECT_EQ(value("Effort"), "0.5");
}

// Registers two sources of the package com.acme and leaves both unverified. Each test then chooses
// which of them to verify and reads the fold from the attributes of the package object.
class JavaPackageMetricsTest : public JavaWorkspaceTest {
protected:
    void SetUp() override {
        JavaWorkspaceTest::SetUp();
        ASSERT_TRUE(metrics.load_file(ZIVO_FIXTURES_DIR "/java/metrics.xml"));
        foo = Registered("Foo.java");
        bar = Registered("Bar.java");
        package = *LinkedPackage(frontEnd, foo);
    }
    // AddJavaSource only makes the object, so the registration handler is called here by hand.
    // SetUp relies on this order, since it reads the linked package of foo straight afterwards.
    // The package line in the text is the same for both files, which puts them under one package.
    std::string Registered(const std::string& file) {
        const std::string id = AddJavaSource(file, "package com.acme;\nclass X {}\n");
        JavaImport import;
        QString objectId = QString::fromStdString(id);
        EXPECT_TRUE(import.OnObjectRegister(frontEnd, objectId));
        return id;
    }
    // The parse tree is left empty, so these tests store metrics without types. The 1 is the
    // status of a source that verified without problems.
    void Verify(const std::string& id, pugi::xml_node root) {
        std::string error;
        ASSERT_TRUE(StoreVerifyResults(frontEnd, id, {root, {}, 1}, error)) << error;
    }
    pugi::xml_node Root() { return metrics.child("metric-result-set"); }

    pugi::xml_document metrics;
    std::string foo, bar, package;
};

TEST_F(JavaPackageMetricsTest, APackageFoldsItsVerifiedSourcesOnce) {
    Verify(foo, Root());
    EXPECT_EQ(Attribute(foo, "CommentsRatio"), "12.5");
    EXPECT_EQ(Attribute(package, "CommentsRatio"), "12.50");
    EXPECT_EQ(Attribute(package, "LinesofCode"), "40");
    // Abstractness and Instability belong to the package's own scope in the metrics file and are
    // not computed from the sources.
    EXPECT_EQ(Attribute(package, "Abstractness"), "0.25");
    EXPECT_EQ(Attribute(package, "Instability"), "0.75");
    EXPECT_EQ(Attribute(package, "Source"), "n/a");
    EXPECT_EQ(Attribute(package, "Sid"), frontEnd.CurrentProjectId());

    Verify(bar, Root());
    EXPECT_EQ(Attribute(package, "CommentsRatio"), "10.00");
    EXPECT_EQ(Attribute(package, "AverageCyclomaticComplexity"), "2.50");
    EXPECT_EQ(Attribute(package, "LinesofCode"), "100");
    EXPECT_EQ(Attribute(package, "Effort"), "1500.5");

    // Verified again, a source still counts once.
    Verify(foo, Root());
    EXPECT_EQ(Attribute(package, "LinesofCode"), "100");
    EXPECT_EQ(Attribute(package, "CommentsRatio"), "10.00");
}

TEST_F(JavaPackageMetricsTest, AnInvalidatedSourceLeavesTheFold) {
    Verify(foo, Root());
    Verify(bar, Root());
    JavaImport import;
    import.OnObjectInvalidate(frontEnd, QString::fromStdString(foo));
    // Repository().Invalidate has not been called yet, so leaving foo out is up to the handler.
    // What remains are the values of bar alone, 60 and 7.50.
    EXPECT_EQ(Attribute(package, "LinesofCode"), "60");
    EXPECT_EQ(Attribute(package, "CommentsRatio"), "7.50");
    // A package invalidation folds over what its sources hold now.
    Repository().Invalidate(foo);
    import.OnObjectInvalidate(frontEnd, QString::fromStdString(package));
    EXPECT_EQ(Attribute(package, "LinesofCode"), "60");
}

TEST_F(JavaPackageMetricsTest, AFailedSourceDoesNotCount) {
    Verify(foo, Root());
    std::string error;
    // Status 2 comes with neither metrics nor a tree. If bar counted as a source with zeros, the
    // ratio would be 12.5 / 2 = 6.25 instead of 12.50.
    ASSERT_TRUE(StoreVerifyResults(frontEnd, bar, {{}, {}, 2}, error)) << error;
    EXPECT_EQ(Attribute(package, "LinesofCode"), "40");
    EXPECT_EQ(Attribute(package, "CommentsRatio"), "12.50");
}

TEST_F(JavaPackageMetricsTest, AMissingPackageValueIsAnError) {
    pugi::xml_document partial;
    partial.load_string("<metric-result-set><metric-result-scope scope='com.acme'>"
                        "<metric-result name='Abstractness' value='1'/></metric-result-scope></metric-result-set>");
    std::string error;
    // The scope com.acme is there but holds only Abstractness. The next package value looked for
    // is missing, so the store returns false with a message naming the metric and the package,
    // instead of filling in a zero.
    EXPECT_FALSE(StoreVerifyResults(frontEnd, foo, {partial.child("metric-result-set"), {}, 1}, error));
    EXPECT_EQ(error, "The metrics file has no value of the metric \"Normalized Distance\" of com.acme.");
}

}  // namespace
}  // namespace javaintake_test
