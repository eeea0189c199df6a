#pragma once
// The metrics the Java run measures: 27 per source, folded into the source's
// package, and 5 of packages only. A source's values are records of its
// verify; a package's values are always the fold over its verified sources
// (recomputed whenever one of them is verified or invalidated), so
// verifying a source twice never counts it twice.
#include "services/javaintake/Export.h"

#include "repository/Records.h"

#include <pugixml.hpp>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class FrontEnd;

namespace javaintake {

enum class MetricFold {
    kBlend,        // the package takes the mean over its sources
    kSum,          // the package takes the sum
    kPackageOnly,  // measured for the package itself
};

struct MetricRow {
    const char* attribute;  // on the repository object
    const char* metric;     // "name" in the metrics file
    MetricFold fold;
};

JAVAINTAKE_API const std::array<MetricRow, 32>& MetricTable();

// A metrics file that cannot be used (a value that is no number).
struct MetricError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "12.5%" gives "12.5", "" gives "0", anything else stays.
JAVAINTAKE_API std::string StripPercent(std::string_view text);
// The number of a metric value ("12.5", "12.5%", "" as 0); MetricError
// naming `what` when it is none.
JAVAINTAKE_API double MetricNumber(std::string_view text, const std::string& what);
// A sum as the repository keeps it: an integer without decimals, else the
// shortest form ("12.5").
JAVAINTAKE_API std::string SumText(double value);

// The "metric-result-scope" of `scope` (a source's Name or a package name)
// under the file's root "metric-result-set"; empty when none.
JAVAINTAKE_API pugi::xml_node MetricScope(pugi::xml_node root, std::string_view scope);

// A source's metric attributes from its scope element: blend values
// without "%" (0 when missing), sum values as written (none when missing).
// No attribute at all without a scope. MetricError for a value that is no
// number.
JAVAINTAKE_API std::vector<RecordAttr> SourceMetricAttributes(pugi::xml_node scope, const std::string& sourceName);

// One verified source's values as the fold reads them (attribute -> text).
struct FoldInput {
    std::vector<std::pair<std::string, std::string>> values;
    std::string Value(const std::string& attribute) const;
};

// The package's 27 folded attributes over its verified sources: blend rows
// the mean ("0.00"), sum rows the sum; all 0 for none.
JAVAINTAKE_API std::vector<std::pair<std::string, std::string>> FoldSources(const std::vector<FoldInput>& sources);

// The package's own five values from its scope element ("0.00"); a missing
// or malformed one is a MetricError.
JAVAINTAKE_API std::vector<std::pair<std::string, std::string>> PackageOnlyValues(pugi::xml_node packageScope,
                                                                                const std::string& packageName);

// Recomputes the package's folded attributes from the sources it contains
// whose verify left metrics (ParseStatus 1 or 3), leaving out `leaveOut` (a
// source about to lose them). With a metrics root, also its own five values,
// and its Source "n/a" and Sid (the current project), as a verify writes
// them. Throws MetricError or RepositoryError.
JAVAINTAKE_API void FoldPackage(FrontEnd& frontEnd, const std::string& packageId, const std::string& leaveOut = {},
                                pugi::xml_node metricsRoot = {});

}  // namespace javaintake
