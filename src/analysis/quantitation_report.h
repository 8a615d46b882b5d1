#pragma once
// The report of a quantitation, as the menu shows it and tavi-quantify prints it: text lines
// within 80 columns, and the same figures as CSV for batch use.
#include <string>
#include <vector>

#include "analysis/quantitation.h"

namespace tavi {

std::vector<std::string> quantitationReport(const QuantitationRequest& request, const Quantitation& q);

// One table, a record a row: "record,name,sample,standard,factor,value,error,count_share,
// concentration_share", record one of factor, integral, source, result, warning, refusal.
std::string quantitationCsv(const QuantitationRequest& request, const Quantitation& q);

}  // namespace tavi
