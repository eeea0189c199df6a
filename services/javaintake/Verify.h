#pragma once
// The verifier of Java sources (component "JavaIntake.Verify"). The first
// source of a batch starts one Java build run for every Java source of the
// selection; each source then reads its own results: its metrics, its
// problems into its ".errors" file and, when it has none, its classes and
// members through the import side of the intake.
#include "components/Protocols.h"
#include "services/javaintake/Export.h"

#include <pugixml.hpp>

#include <QObject>
#include <QString>

#include <optional>
#include <string>

class FrontEnd;

namespace javaintake {
// What one source's verify leaves for the repository.
struct SourceResults {
    pugi::xml_node metricsRoot;  // "metric-result-set" of the run's metrics file; empty when none
    pugi::xml_node unit;         // the source's parse-tree "unit"; empty when none
    int parseStatus = 1;         // 1 results read, 2 failed, 3 compiled with problems (no model then)
};
}  // namespace javaintake

// The repository side of the intake, which registers itself here when the
// library loads: it writes a source's results as records of the source, so
// the source's next invalidation or verify replaces them.
class JAVAINTAKE_API JavaResultImport {
public:
    virtual ~JavaResultImport() = default;
    // The source's package object: its package relation, else found or made
    // from its package clause; nullopt when there is none.
    virtual std::optional<std::string> PackageOfJavaFile(FrontEnd& frontEnd, const std::string& javaFileId) = 0;
    // Writes ParseStatus, the metrics and (status 1) the model of the unit,
    // folding the package's metrics; false with `error` when they cannot be
    // stored (ParseStatus 2 is then written).
    virtual bool StoreVerifyResults(FrontEnd& frontEnd, const std::string& javaFileId,
                                    const javaintake::SourceResults& results, std::string& error) = 0;
};
JAVAINTAKE_API void SetJavaResultImport(JavaResultImport* import);
JAVAINTAKE_API JavaResultImport* CurrentJavaResultImport();

namespace java_verify {
// Verify's results beside the failure texts.
inline constexpr const char* kVerified = "";
inline constexpr const char* kProblems = "W";
inline constexpr const char* kNoRuntime = "E";
inline constexpr const char* kNoPackage = "Error determimimg Java Package";
inline constexpr const char* kCancelled = "The Java build run was cancelled";
// The batch mark in the front end's tool data: the run of the batch is done.
inline constexpr const char* kJavaPassed = "JavaPassed";
// ParseStatus values a verify leaves.
inline constexpr int kStatusRead = 1;
inline constexpr int kStatusFailed = 2;
inline constexpr int kStatusProblems = 3;
}  // namespace java_verify

class JAVAINTAKE_API JavaVerify : public QObject, public Verifier {
    Q_OBJECT
public:
    // Verifies the ids as one batch: the front end's selection and tool
    // data are set for it and emptied after it. True when every Java source
    // was verified without a failure (problems in a source are no failure).
    bool Verify(FrontEnd& frontEnd, const QStringList& objectIds) override;

    // One source of the running batch; the result as the table above.
    std::string VerifySource(FrontEnd& frontEnd, const std::string& sourceId);
};
