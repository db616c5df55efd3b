/*
 * Checks how the text of REST query parameters becomes structured selects, orders, filters and
 * logic trees. The single-part parsers come first, and the last test runs them together through
 * parse_read_query, where an error in one part fails the whole query. Each group pairs accepted
 * input with text that must be refused, so that unsupported syntax gives an error and is not
 * silently ignored.
 */
#include <gtest/gtest.h>

#include "rest/query_parser.hpp"

using namespace kelvoria::gateway;

using namespace kelvoria::gateway::rest;

TEST(ParseSelect, AcceptsColumnsStarAndAliases) {
  // The alias stands before the colon and the column after it, and the space before "type" is
  // dropped.
  auto s = parse_select("id,title:t_title,*, type");
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s->size(), 4u);
  EXPECT_EQ((*s)[0].column, "id");
  EXPECT_EQ((*s)[1].alias, "title");
  EXPECT_EQ((*s)[1].column, "t_title");
  EXPECT_EQ((*s)[2].column, "*");
  EXPECT_EQ((*s)[3].column, "type");
  // An empty select is accepted as a whole, whereas an empty item after a comma is refused below.
  EXPECT_TRUE(parse_select("").ok());
}

TEST(ParseSelect, RefusesWhatItCannotHonour) {
  const char* bad[] = {
      "id,",             // empty item
      "items(id)",       // embedding
      "id::text",        // cast
      "data->>key",      // JSON path
      "a:*",             // alias of star
      ":id",             // empty alias
      "id,(",            // unbalanced
      "\"unterminated",  // open quote
      "x\x01y",          // control character
  };
  for (const char* text : bad) EXPECT_FALSE(parse_select(text).ok()) << text;
}

TEST(ParseOrder, ReadsDirectionsAndNulls) {
  auto o = parse_order("created_at.desc.nullslast,title,id.asc.nullsfirst");
  ASSERT_TRUE(o.ok());
  ASSERT_EQ(o->size(), 3u);
  EXPECT_TRUE((*o)[0].descending);
  // An unset optional does not equal false, so this also proves that nullslast was read. The
  // second item shows the unset state, when the query gave no preference.
  EXPECT_EQ((*o)[0].nulls_first, false);
  EXPECT_FALSE((*o)[1].descending);
  EXPECT_FALSE((*o)[1].nulls_first.has_value());
  EXPECT_EQ((*o)[2].nulls_first, true);
  // The null placement may only follow the direction, and each may appear once. Text after a
  // semicolon is refused, not cut off.
  for (const char* bad : {"a.up", "a.desc.desc", "a.nullslast.desc", "", "a.desc;drop table x", ".desc"})
    EXPECT_FALSE(parse_order(bad).ok()) << bad;
}

TEST(ParseFilter, OperatorsAndValues) {
  // The value holds everything after the operator's dot, so "eq.a.b.c" compares with "a.b.c". A
  // star in like and ilike becomes the SQL wildcard %, and the word after is comes out in lower
  // case. Quotes and backslashes have a meaning only inside a list, where they let an item contain
  // a comma or a quote.
  struct Case {
    const char* text;
    Op op;
    bool negated;
    std::string value;
    std::vector<std::string> list;
  } cases[] = {
      {"eq.5", Op::eq, false, "5", {}},
      {"eq.", Op::eq, false, "", {}},
      {"eq.a.b.c", Op::eq, false, "a.b.c", {}},
      {"eq.\"quoted\"", Op::eq, false, "\"quoted\"", {}},  // quotes are literal outside lists
      {"neq.x", Op::neq, false, "x", {}},
      {"not.eq.x", Op::eq, true, "x", {}},
      {"gte.2024-01-01", Op::gte, false, "2024-01-01", {}},
      {"like.*abc*", Op::like, false, "%abc%", {}},
      {"ilike.A*", Op::ilike, false, "A%", {}},
      {"is.NULL", Op::is, false, "null", {}},
      {"not.is.true", Op::is, true, "true", {}},
      {"in.(1,2,3)", Op::in, false, "", {"1", "2", "3"}},
      {"in.()", Op::in, false, "", {}},
      {"in.(\"a,b\",c)", Op::in, false, "", {"a,b", "c"}},
      {"in.(\"x\\\"y\")", Op::in, false, "", {"x\"y"}},
      {"in.(';drop table items;--)", Op::in, false, "", {"';drop table items;--"}},
  };
  for (const auto& c : cases) {
    auto f = parse_filter("col", c.text);
    ASSERT_TRUE(f.ok()) << c.text;
    EXPECT_EQ(f->op, c.op) << c.text;
    EXPECT_EQ(f->negated, c.negated) << c.text;
    // An in filter fills the list and the others fill the value, so only the field that belongs to
    // the operator is compared. An empty list is valid.
    if (c.op == Op::in) {
      EXPECT_EQ(f->list, c.list) << c.text;
    } else {
      EXPECT_EQ(f->value, c.value) << c.text;
    }
  }
  for (const char* bad : {"5", "fts.word", "cs.{1}", "is.maybe", "in.1,2", "in.(1,2", "in.(\"a)", "not.", "eq"})
    EXPECT_FALSE(parse_filter("col", bad).ok()) << bad;
}

TEST(ParseLogic, NestedGroupsAndQuotedValues) {
  // The commas inside nested parentheses and quotes must not split the outer group: the text has
  // three children, and the value "x,y" stays in one piece.
  auto n = parse_logic(true, false, "(from_id.in.(a,b),to_id.in.(c),and(kind.eq.\"x,y\",not.or(a.is.null,b.gt.1)))");
  ASSERT_TRUE(n.ok());
  ASSERT_EQ(n->kind, FilterNode::Kind::any_of);
  ASSERT_EQ(n->children.size(), 3u);
  EXPECT_EQ(n->children[0].column, "from_id");
  EXPECT_EQ(n->children[0].list, (std::vector<std::string>{"a", "b"}));
  const auto& group = n->children[2];
  EXPECT_EQ(group.kind, FilterNode::Kind::all_of);
  EXPECT_EQ(group.children[0].value, "x,y");
  EXPECT_EQ(group.children[1].kind, FilterNode::Kind::any_of);
  EXPECT_TRUE(group.children[1].negated);
}

TEST(ParseLogic, RefusesBrokenOrAbusiveTrees) {
  // The parentheses balance, one outer pair and twenty inner ones around a valid condition, so
  // depth is the only ground for refusing this text.
  std::string deep = "(";
  for (int i = 0; i < 20; ++i) deep += "and(";
  deep += "a.eq.1";
  for (int i = 0; i < 20; ++i) deep += ")";
  deep += ")";
  const std::string bad[] = {"a.eq.1",  "()",      "(a.eq.1",       "(a.eq.1))", "(a)",
                             "(and())", "(.eq.1)", "(xor(a.eq.1))", deep};
  for (const auto& text : bad) EXPECT_FALSE(parse_logic(true, false, text).ok()) << text;
}

TEST(ParseReadQuery, CollectsEveryPart) {
  http::QueryParams params = {{"select", "id,title"},  {"id", "in.(1,2)"}, {"or", "(a.eq.1,b.eq.2)"},
                              {"order", "title.desc"}, {"limit", "10"},    {"offset", "20"}};
  auto q = parse_read_query(params);
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q->select.size(), 2u);
  // The id condition is one entry and the whole or group is another, although the group holds two
  // conditions.
  EXPECT_EQ(q->filters.size(), 2u);
  EXPECT_EQ(q->order.size(), 1u);
  EXPECT_EQ(q->limit, 10);
  EXPECT_EQ(q->offset, 20);

  // Limits and offsets must be plain non-negative digits, so neither a sign nor an exponent is
  // taken. Errors from the filter, logic and select parsers have to surface here too.
  const http::QueryParams bad[] = {
      {{"limit", "-1"}}, {{"limit", "ten"}}, {{"offset", "1e3"}},  {{"items.limit", "1"}},
      {{"id", "eq"}},    {{"or", "a.eq.1"}}, {{"select", "x(y)"}},
  };
  for (const auto& p : bad) EXPECT_FALSE(parse_read_query(p).ok()) << p[0].first << "=" << p[0].second;
}
