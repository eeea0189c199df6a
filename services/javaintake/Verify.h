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

#include <string>

class FrontEnd;

// What the verifier hands on to the import side of the intake, which
// registers itself here when the library loads.
class JAVAINTAKE_API JavaResultImport {
public:
    virtual ~JavaResultImport() = default;
    // The package object of a source (its package relation, else found or
    // made); empty when there is none.
    virtual std::string PackageOf(FrontEnd& frontEnd, const std::string& sourceId) = 0;
    // Writes a source's metrics (its scope element, possibly empty) and
    // folds them into its package; the package metrics come from `metrics`.
    virtual void StoreMetrics(FrontEnd& frontEnd, const std::string& sourceId, const std::string& packageId,
                              const pugi::xml_document& metrics, pugi::xml_node sourceScope) = 0;
    // Stores one top-level type element of a clean source with its members
    // and calls; `javaOptions` is the workspace options' JAVAFILE element.
    virtual void StoreTypes(FrontEnd& frontEnd, const std::string& sourceId, pugi::xml_node typeElement,
                            pugi::xml_node javaOptions) = 0;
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
// ParseStatus values.
inline constexpr const char* kStatusNotVerified = "0";
inline constexpr const char* kStatusRead = "1";
inline constexpr const char* kStatusFailed = "2";
inline constexpr const char* kStatusProblems = "3";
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
