#pragma once

#include "platform/foundation/OVError.h"

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

// A compiled JSONPath expression over nlohmann::json: the basic syntax only, no script or filter
// expressions, because the expressions come from pages the server delivers and must not run code.
//
//   $                the root          .name  ['name']  ["name"]   a member
//   [n] [-n]         an array element  [a,b]  ['x','y']           a union
//   .* [*]           every member or element
//   [start:end:step] a slice (Python rules)
//   ..name ..* ..[n] the same selector applied to every node below, in document order
//
// An expression that does not start with "$" is read as if it did ("User.TLC" is "$.User.TLC").
// A path of names and single indexes only is definite: its result is the one value it names.
// Any other path gives an array of every value it selects. Either way, nothing selected is no
// result and an error.
//
// Compilation and evaluation are bounded: the expression length and number of steps, the depth
// a descent walks and the number of values any step may hold. A compiled path is a plain value;
// evaluate may run on any thread.
class OVJSONPath
{
public:
    static constexpr int maximumExpressionLength = 2048;
    static constexpr int maximumStepCount = 64;
    static constexpr int maximumUnionCount = 64;
    static constexpr int maximumDescentDepth = 256;
    static constexpr size_t maximumResultCount = 10000;

    enum ErrorCode { CompileError = 1, NoResultError = 2, LimitError = 3 };

    static std::optional<OVJSONPath> compile(const QString &expression, OVError *error = nullptr);
    std::optional<nlohmann::json> evaluate(const nlohmann::json &root, OVError *error = nullptr) const;

    bool isDefinite() const;
    const QString &expression() const { return m_expression; }

private:
    struct Selector
    {
        enum Kind { Name, Index, Wildcard, Slice };
        Kind kind = Name;
        std::string name;
        long long index = 0;
        std::optional<long long> start, end;
        long long step = 1;
    };
    struct Step
    {
        bool descendant = false;
        std::vector<Selector> selectors; // more than one: a union
    };

    bool select(const Step &step, const nlohmann::json &node, std::vector<const nlohmann::json *> &out) const;
    bool collectDescendants(const nlohmann::json &node, int depth, std::vector<const nlohmann::json *> &out) const;

    friend class OVJSONPathParser;
    QString m_expression;
    std::vector<Step> m_steps;
};
