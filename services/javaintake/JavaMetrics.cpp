/*
 * Reads metric values from the metrics file, checks them and folds the values of sources into
 * their package. The table kMetrics drives the reading, the folding and the package values, with
 * the fold kind of a row choosing its treatment. SourceMetricAttributes gives the attributes of
 * one source; FoldPackage later reads such attributes back from the repository, folds them with
 * FoldSources and, given a metrics root, adds PackageOnlyValues. Values travel as text and go
 * through MetricNumber wherever they are computed with.
 */
#include "services/javaintake/JavaMetrics.h"

#include "repository/ObjectModel.h"
#include "workspace/FrontEnd.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace javaintake {
namespace {

using enum MetricFold;

// In the order of processing; attribute names are cut at 32 characters.
constexpr std::array<MetricRow, 32> kMetrics{{
    {"AverageNumberofParameters", "Average Number of Parameters Per Method", kBlend},
    {"AverageCyclomaticComplexity", "Average McCabe Cyclomatic Complexity Per Method", kBlend},
    {"CommentsRatio", "CommentsRatio", kBlend},
    {"AverageBlockDepth", "Average Nested Block Depth Per Method", kBlend},
    {"AverageDepthofInheritanceHierarc", "Average Depth of Inheritance Tree Per Type", kBlend},
    {"AverageNumberofSubtypes", "Number of Subclasses", kBlend},
    {"SpecializationIndex", "Average Specialization Index Per Type", kBlend},
    {"LackOfCohesion", "Average Lack of Cohesion Per Type", kBlend},
    {"WeightedMethods", "Weighted methods per Class", kSum},
    {"NumberofConstructors", "Number of Constructors", kSum},
    {"LinesofCode", "Lines of Code", kSum},
    {"NumberofComments", "Number of Comments", kSum},
    {"NumberofFields", "Number of Attributes", kSum},
    {"NumberofMethods", "Number of Methods", kSum},
    {"Difficulty", "Difficulty", kSum},
    {"Effort", "Effort", kSum},
    {"NumberofOperands", "Number Of Operands", kSum},
    {"NumberofOperators", "Number Of Operators", kSum},
    {"NumberofUniqueOperands", "Number Of Unique Operands", kSum},
    {"NumberofUniqueOperators", "Number Of Unique Operators", kSum},
    {"ProgramLength", "Program Length", kSum},
    {"ProgramVocabulary", "Program Vocabulary", kSum},
    {"ProgramVolume", "Program Volume", kSum},
    {"NumberOfStaticMethods", "Number of Static Methods", kSum},
    {"NumberOfOverriddenMethods", "Number of Overridden Methods", kSum},
    {"NumberOfStaticFields", "Number of Static Attributes", kSum},
    {"NumberOfInterfaces", "Number of Interfaces", kSum},
    {"Abstractness", "Abstractness", kPackageOnly},
    {"NormalizedDistance", "Normalized Distance", kPackageOnly},
    {"AfferentCoupling", "Afferent Coupling", kPackageOnly},
    {"EfferentCoupling", "Efferent Coupling", kPackageOnly},
    {"Instability", "Instability", kPackageOnly},
}};

// `value` printed with one numeric printf `format`.
std::string Printed(const char* format, double value) {
    // snprintf cuts at 63 characters, so a format used here has to give short text.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Fixed2(double value) { return Printed("%.2f", value); }

// The first `element` child of `parent` whose `attribute` is `value`.
pugi::xml_node ChildWhere(pugi::xml_node parent, const char* element, const char* attribute, std::string_view value) {
    for (pugi::xml_node child : parent.children(element))
        if (value == child.attribute(attribute).value()) return child;
    // An empty node rather than an error. pugixml lets attributes be read from it and gives "" for
    // their value, which the callers rely on for missing metrics.
    return {};
}

// The "metric-result" of `metric` under a scope element.
pugi::xml_node MetricResult(pugi::xml_node scope, std::string_view metric) {
    return ChildWhere(scope, "metric-result", "name", metric);
}

std::string What(const std::string& scope, const MetricRow& row) {
    return "the metric \"" + std::string(row.metric) + "\" of " + scope;
}

}  // namespace

const std::array<MetricRow, 32>& MetricTable() { return kMetrics; }

// One "%" at most is taken off, and blanks stay. A lone "%" therefore becomes "", not "0", and
// MetricNumber rejects it.
std::string StripPercent(std::string_view text) {
    if (text.empty()) return "0";
    if (text.back() != '%') return std::string(text);
    return std::string(text.substr(0, text.size() - 1));
}

double MetricNumber(std::string_view text, const std::string& what) {
    const std::string number = StripPercent(text);
    std::size_t start = number.find_first_not_of(' ');
    const std::size_t end = number.find_last_not_of(' ');
    double value = 0;
    if (start != std::string::npos) {
        // from_chars accepts no leading "+", so it is stepped over here.
        if (number[start] == '+') ++start;
        const auto [at, ec] = std::from_chars(number.data() + start, number.data() + end + 1, value);
        // The whole trimmed text has to be used up, so "12x" fails. isfinite turns away "inf" and
        // "nan", which from_chars does parse and which would spoil a sum or mean.
        if (ec == std::errc() && at == number.data() + end + 1 && std::isfinite(value)) return value;
    }
    throw MetricError("The value \"" + std::string(text) + "\" of " + what + " is not a number.");
}

std::string SumText(double value) {
    // Below 1e15 a whole double is exact and fits long long, so 12.0 gives "12". Larger or
    // fractional values take the %.15g form, where fifteen digits hide binary rounding: 0.1 + 0.2
    // gives "0.3".
    if (value == std::floor(value) && std::fabs(value) < 1e15) return std::to_string((long long)value);
    return Printed("%.15g", value);
}

pugi::xml_node MetricScope(pugi::xml_node root, std::string_view scope) {
    return ChildWhere(root, "metric-result-scope", "scope", scope);
}

std::vector<RecordAttr> SourceMetricAttributes(pugi::xml_node scope, const std::string& sourceName) {
    std::vector<RecordAttr> attributes;
    if (!scope) return attributes;
    for (const MetricRow& row : kMetrics) {
        if (row.fold == kPackageOnly) continue;
        const pugi::xml_node result = MetricResult(scope, row.metric);
        // A missing sum row is left out, while a missing blend row goes on with "" and is stored
        // as "0".
        if (!result && row.fold == kSum) continue;
        const std::string value = result.attribute("value").value();
        // Called for its check alone; the text is what gets stored. A bad value has to stop here,
        // before it reaches the repository and makes later folds of the package fail.
        MetricNumber(value, What(sourceName, row));
        attributes.push_back({row.attribute, row.fold == kBlend ? StripPercent(value) : value, 0});
    }
    return attributes;
}

std::string FoldInput::Value(const std::string& attribute) const {
    for (const auto& [name, value] : values)
        if (name == attribute) return value;
    // An absent attribute reads as "", which MetricNumber takes as 0.
    return {};
}

std::vector<std::pair<std::string, std::string>> FoldSources(const std::vector<FoldInput>& sources) {
    std::vector<std::pair<std::string, std::string>> folded;
    for (const MetricRow& row : kMetrics) {
        if (row.fold == kPackageOnly) continue;
        double total = 0;
        for (const FoldInput& source : sources)
            total += MetricNumber(source.Value(row.attribute), "the attribute " + std::string(row.attribute));
        const bool blend = row.fold == kBlend;
        // For two sources with 2.5 and 4, a blend row gives 6.5 / 2 = "3.25" and a sum row "6.5".
        // A source lacking a blend value still counts in the divisor. With no sources the mean is
        // set to 0, since 0 / 0 would be no number.
        folded.emplace_back(row.attribute,
                            blend ? Fixed2(sources.empty() ? 0 : total / double(sources.size())) : SumText(total));
    }
    return folded;
}

std::vector<std::pair<std::string, std::string>> PackageOnlyValues(pugi::xml_node packageScope,
                                                                 const std::string& packageName) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const MetricRow& row : kMetrics) {
        if (row.fold != kPackageOnly) continue;
        const pugi::xml_node result = MetricResult(packageScope, row.metric);
        // Stricter than for sources: a missing value is an error, not 0. An empty package scope
        // also ends here, at the first package-only row.
        if (!result) throw MetricError("The metrics file has no value of " + What(packageName, row) + ".");
        values.emplace_back(row.attribute, Fixed2(MetricNumber(result.attribute("value").value(), What(packageName, row))));
    }
    return values;
}

void FoldPackage(FrontEnd& frontEnd, const std::string& packageId, const std::string& leaveOut,
                 pugi::xml_node metricsRoot) {
    ObjectModel& repository = *frontEnd.Repository();
    const auto package = repository.Object(packageId);
    if (!package) throw RepositoryError("no object " + packageId);
    std::vector<FoldInput> sources;
    for (const ObjectRef& file : repository.RelatedBy(packageId, "IsContainedInJavaPackage", false)) {
        const std::string status = repository.Attribute(file.id, "ParseStatus").value_or("0");
        // A source without a ParseStatus reads as "0" and is skipped, so metrics left on a source
        // whose last verify failed do not enter the package.
        if (file.id == leaveOut || (status != "1" && status != "3")) continue;
        FoldInput& input = sources.emplace_back();
        for (const MetricRow& row : kMetrics)
            if (row.fold != kPackageOnly)
                input.values.emplace_back(row.attribute, repository.Attribute(file.id, row.attribute).value_or(""));
    }
    // Changes gather in one edit that is posted at the very end. FoldSources and PackageOnlyValues
    // can throw before that, and the stored package then keeps its former values.
    ObjectEdit edit(packageId);
    for (const auto& [attribute, value] : FoldSources(sources)) edit.Set(attribute, value);
    // Without a metrics root, the package-only attributes, Source and Sid are not part of the
    // edit; just the folded rows are.
    if (metricsRoot) {
        for (const auto& [attribute, value] : PackageOnlyValues(MetricScope(metricsRoot, package->name), package->name))
            edit.Set(attribute, value);
        edit.Set("Source", "n/a").Set("Sid", frontEnd.CurrentProjectId());
    }
    repository.Post(edit);
}

}  // namespace javaintake
