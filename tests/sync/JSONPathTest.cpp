#include "support/TestAppHome.h"
#include "sync/OVJSONPath.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

const char *const jsonPathBookstore = R"({"store": {
  "book": [
    {"category": "reference", "author": "Nigel Rees", "title": "Sayings of the Century", "price": 8.95},
    {"category": "fiction", "author": "Evelyn Waugh", "title": "Sword of Honour", "price": 12.99},
    {"category": "fiction", "author": "Herman Melville", "title": "Moby Dick", "isbn": "0-553-21311-3", "price": 8.99},
    {"category": "fiction", "author": "J. R. R. Tolkien", "title": "The Lord of the Rings", "isbn": "0-395-19395-8", "price": 22.99}
  ],
  "bicycle": {"color": "red", "price": 19.95}
}})";

struct JSONPathCase
{
    const char *expression;
    const char *expected; // JSON text; nullptr: no result; "!": does not compile
};

class JSONPath : public TestAppHomeFixture
{
};

}

// The usual examples over the bookstore document, and the forms this evaluator refuses.
TEST_F(JSONPath, BookstoreExamples)
{
    const nlohmann::json store = nlohmann::json::parse(jsonPathBookstore);
    const nlohmann::json books = store["store"]["book"];
    const JSONPathCase cases[] = {
        {"$.store.book[*].author", R"(["Nigel Rees","Evelyn Waugh","Herman Melville","J. R. R. Tolkien"])"},
        {"$..author", R"(["Nigel Rees","Evelyn Waugh","Herman Melville","J. R. R. Tolkien"])"},
        {"$.store..price", "[19.95,8.95,12.99,8.99,22.99]"},
        {"$..book[2].title", R"(["Moby Dick"])"},
        {"$..book[-1:].title", R"(["The Lord of the Rings"])"},
        {"$..book[0,1].title", R"(["Sayings of the Century","Sword of Honour"])"},
        {"$..book[:2].title", R"(["Sayings of the Century","Sword of Honour"])"},
        {"$.store.book[::2].title", R"(["Sayings of the Century","Moby Dick"])"},
        {"$.store.book[::-1].price", "[22.99,8.99,12.99,8.95]"},
        {"$..isbn", R"(["0-553-21311-3","0-395-19395-8"])"},
        {"$.store.book[0].title", R"("Sayings of the Century")"},
        {"$.store.book[-1].author", R"("J. R. R. Tolkien")"},
        {"$['store']['bicycle']", R"({"color":"red","price":19.95})"},
        {"$[\"store\"].bicycle['color', 'price']", R"(["red",19.95])"},
        {"store.bicycle.color", R"("red")"},
        {"$", jsonPathBookstore},
        {"$.store.book[4]", nullptr},
        {"$.nothing", nullptr},
        {"$..nothing", nullptr},
        {"$.store.bicycle.color.x", nullptr},
        {"$..book[?(@.price<10)]", "!"},
        {"$..book[?(@.isbn)]", "!"},
        {"$..book[(@.length-1)]", "!"},
        {"$.store.book[0:4:0]", "!"},
        {"$.store.book[1:2,3]", "!"},
        {"$.store.book[", "!"},
        {"$.store.book['title", "!"},
        {"$.store..", "!"},
        {"$ store", "!"},
        {"", "!"},
    };
    for (const JSONPathCase &c : cases) {
        SCOPED_TRACE(c.expression);
        OVError error;
        const std::optional<OVJSONPath> path = OVJSONPath::compile(QString::fromUtf8(c.expression), &error);
        if (c.expected && QByteArray(c.expected) == "!") {
            EXPECT_FALSE(path.has_value());
            EXPECT_EQ(error.code(), OVJSONPath::CompileError);
            continue;
        }
        ASSERT_TRUE(path.has_value()) << error.description().toStdString();
        const std::optional<nlohmann::json> result = path->evaluate(store, &error);
        if (!c.expected) {
            EXPECT_FALSE(result.has_value());
            EXPECT_EQ(error.code(), OVJSONPath::NoResultError);
            continue;
        }
        ASSERT_TRUE(result.has_value()) << error.description().toStdString();
        EXPECT_EQ(*result, nlohmann::json::parse(c.expected)) << result->dump();
    }
    // Every node below the root, the root itself included.
    const std::optional<nlohmann::json> all = OVJSONPath::compile("$..*")->evaluate(store);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 27u);
    EXPECT_EQ(books.size(), 4u);
}

// A document deeper than the descent limit, or a selection larger than the result limit, is an
// error instead of a stack overflow or a flood.
TEST_F(JSONPath, LimitsEndEvaluationWithAnError)
{
    nlohmann::json deep = 1;
    for (int i = 0; i < OVJSONPath::maximumDescentDepth + 10; ++i)
        deep = nlohmann::json::array({deep});
    OVError error;
    EXPECT_FALSE(OVJSONPath::compile("$..*")->evaluate(deep, &error));
    EXPECT_EQ(error.code(), OVJSONPath::LimitError);

    nlohmann::json wide = nlohmann::json::array();
    for (size_t i = 0; i < OVJSONPath::maximumResultCount + 1; ++i)
        wide.push_back(static_cast<int>(i));
    EXPECT_FALSE(OVJSONPath::compile("$[*]")->evaluate(wide, &error));
    EXPECT_EQ(error.code(), OVJSONPath::LimitError);
    EXPECT_TRUE(OVJSONPath::compile("$[0:10]")->evaluate(wide));

    EXPECT_FALSE(OVJSONPath::compile(QString(OVJSONPath::maximumExpressionLength + 1, QLatin1Char('a')), &error));
    EXPECT_EQ(error.code(), OVJSONPath::LimitError);
    QString manySteps = QStringLiteral("$");
    for (int i = 0; i <= OVJSONPath::maximumStepCount; ++i)
        manySteps += QStringLiteral(".a");
    EXPECT_FALSE(OVJSONPath::compile(manySteps, &error));
}
