#include "servicelib/ErdMetrics.h"

#include "baselib/Erd.h"

#include <cmath>

namespace {

// The names read and written for every program, made once.
const String kProgram(u"PROGRAM");
const String kUniqueOperators(u"UniqueOperatorsNum");
const String kUniqueOperands(u"UniqueOperandsNum");
const String kOperators(u"OperatorsNum");
const String kOperands(u"OperandsNum");
const String kBinaryDecisions(u"BinaryDecisionsNum");
const String kCyclomaticComplexity(u"CyclomaticComplexity");
const String kHalsteadVocabulary(u"HalsteadVocabulary");
const String kHalsteadLength(u"HalsteadLength");
const String kHalsteadVolume(u"HalsteadVolume");

}  // namespace

void EvaluateErdProgramMetrics(const String& program) {
    CErdEntity* entity = Erd->Entities.GetPtr(kProgram, program);
    if (!entity) return;
    auto value = [&](const String& name) { return double(entity->GetIntAttrValue(name)); };
    const double vocabulary = value(kUniqueOperators) + value(kUniqueOperands);
    const double length = value(kOperators) + value(kOperands);
    entity->SetMetric(kCyclomaticComplexity, value(kBinaryDecisions) + 1);
    entity->SetMetric(kHalsteadVocabulary, vocabulary);
    entity->SetMetric(kHalsteadLength, length);
    // Rounded to two places so that the stored value is the same on every machine.
    const double volume = vocabulary > 0 ? length * std::log2(vocabulary) : 0;
    entity->SetMetric(kHalsteadVolume, std::round(volume * 100) / 100);
}
