#include "servicelib/ErdMetrics.h"

#include "baselib/Erd.h"

#include <cmath>

void EvaluateErdProgramMetrics(const String& program) {
    CErdEntity* entity = Erd->Entities.GetPtr(String("PROGRAM"), program);
    if (!entity) return;
    auto value = [&](const char* name) { return double(entity->GetIntAttrValue(String(name))); };
    const double vocabulary = value("UniqueOperatorsNum") + value("UniqueOperandsNum");
    const double length = value("OperatorsNum") + value("OperandsNum");
    entity->SetMetric(String("CyclomaticComplexity"), value("BinaryDecisionsNum") + 1);
    entity->SetMetric(String("HalsteadVocabulary"), vocabulary);
    entity->SetMetric(String("HalsteadLength"), length);
    // Rounded to two places so that the stored value is the same on every machine.
    const double volume = vocabulary > 0 ? length * std::log2(vocabulary) : 0;
    entity->SetMetric(String("HalsteadVolume"), std::round(volume * 100) / 100);
}
