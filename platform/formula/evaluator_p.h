#pragma once

#include "platform/formula/evaluator.h"

// Shared by the evaluator and the SQL emitter, which must agree with it.
namespace wj::formula::detail {

// One node's value; the emitter probes the parts of a formula that read no row.
Evaluation evaluateNode(const std::vector<Node>& nodes, int node, const PayrollRow& row, const QDate& today,
                        HistorySource* history = nullptr);

} // namespace wj::formula::detail
