/*
 * Keeps an in-memory copy of the tables and functions in schema public, read with two catalogue
 * queries. reload builds new maps on the side and swaps them in under the exclusive lock on
 * mutex_, while lookups copy entries out under the shared lock. refresh is the throttled way to
 * reload and holds reload_mutex_ throughout, so that its reloads run one at a time. table
 * refreshes by itself on a miss; functions leaves that to its caller.
 */
#include "rest/schema_cache.hpp"

#include "util/log.hpp"

namespace kelvoria::gateway::rest {

namespace {
// A positive attnum leaves out system columns, and attisdropped those that were dropped but still
// have a catalogue row. The ordering matters, as reload appends columns in the order the rows
// arrive.
const char* kTablesSql = R"SQL(
select c.relname, a.attname, format_type(a.atttypid, a.atttypmod)
from pg_class c
join pg_namespace n on n.oid = c.relnamespace
join pg_attribute a on a.attrelid = c.oid
where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'f', 'p')
  and a.attnum > 0 and not a.attisdropped
order by c.relname, a.attnum
)SQL";

// One row per function; input arguments as parallel arrays (names, types).
const char* kFunctionsSql = R"SQL(
select p.oid, p.proname, p.proretset, p.provolatile, p.pronargdefaults,
       p.prorettype = 'void'::regtype as returns_void,
       (t.typtype = 'c' or p.prorettype = 'record'::regtype) as returns_composite,
       coalesce((select array_agg(a.name order by a.ord)
                 from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]),
                             coalesce(p.proargmodes, array_fill('i'::"char", array[p.pronargs::int])),
                             coalesce(p.proargnames, array_fill(''::text, array[coalesce(array_length(p.proallargtypes, 1), p.pronargs::int)])))
                      with ordinality as a(typ, mode, name, ord)
                 where a.mode in ('i', 'b', 'v')), '{}') as arg_names,
       coalesce((select array_agg(format_type(a.typ, null) order by a.ord)
                 from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]),
                             coalesce(p.proargmodes, array_fill('i'::"char", array[p.pronargs::int])))
                      with ordinality as a(typ, mode, ord)
                 where a.mode in ('i', 'b', 'v')), '{}') as arg_types
from pg_proc p
join pg_namespace n on n.oid = p.pronamespace
join pg_type t on t.oid = p.prorettype
where n.nspname = 'public' and p.prokind = 'f'
)SQL";

// Postgres text arrays of names: {a,b,"c d"} -> items.
std::vector<std::string> parse_text_array(std::string_view s) {
  std::vector<std::string> out;
  if (s.size() < 2 || s.front() != '{' || s.back() != '}') return out;
  s = s.substr(1, s.size() - 2);
  // Without this, '{}' would yield one empty item, which reload would take for an unnamed
  // argument.
  if (s.empty()) return out;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      // Inside quotes a comma is plain text and a backslash hands over the next character as it
      // is: {integer,"a,b"} gives two items, integer and a,b.
      if (c == '\\' && i + 1 < s.size()) cur.push_back(s[++i]);
      else if (c == '"') quoted = false;
      else cur.push_back(c);
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // The last item has no comma after it to push it.
  out.push_back(std::move(cur));
  return out;
}
}  // namespace

// Any failure returns before the swap, so the previous maps and version stay in use.
bool SchemaCache::reload() {
  auto lease = pool_.acquire(std::chrono::seconds(10));
  if (!lease) {
    log::warn("schema cache: no database connection");
    return false;
  }
  auto tables = (*lease)->exec(kTablesSql);
  auto functions = (*lease)->exec(kFunctionsSql);
  if (!tables || !functions) {
    log::warn("schema cache: catalogue read failed");
    return false;
  }
  std::map<std::string, TableInfo> new_tables;
  for (int r = 0; r < tables->rows(); ++r) {
    std::string name(tables->get(r, 0));
    // There is one row per column: the first creates the table's entry, later ones add to it.
    auto& t = new_tables[name];
    t.name = name;
    t.columns.push_back({std::string(tables->get(r, 1)), std::string(tables->get(r, 2))});
  }
  std::map<std::string, std::vector<FunctionInfo>> new_functions;
  for (int r = 0; r < functions->rows(); ++r) {
    FunctionInfo f;
    f.name = std::string(functions->get(r, 1));
    bool set = functions->get(r, 2) == "t";
    f.is_volatile = functions->get(r, 3) == "v";
    f.defaults = std::stoi(std::string(functions->get(r, 4)));
    bool is_void = functions->get(r, 5) == "t";
    bool composite = functions->get(r, 6) == "t";
    auto names = parse_text_array(functions->get(r, 7));
    auto types = parse_text_array(functions->get(r, 8));
    // Names and types are paired by position, so lists of different length cannot be matched up.
    if (names.size() != types.size()) continue;
    bool unnamed = false;
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i].empty()) unnamed = true;
      f.args.push_back({names[i], types[i]});
    }
    if (unnamed) continue;  // only callable by position, which the interface does not offer
    // Tested before the set flag, so a function returning a set of void also counts as returning
    // nothing.
    if (is_void) f.returns = ReturnKind::none;
    else if (set) f.returns = composite ? ReturnKind::set_of_composite : ReturnKind::set_of_scalar;
    else f.returns = composite ? ReturnKind::composite : ReturnKind::scalar;
    // Overloads share a name and collect in one vector, from which resolve_function chooses.
    new_functions[f.name].push_back(std::move(f));
  }
  // Locked only now, so lookups keep answering from the old maps while the queries run.
  std::unique_lock lock(mutex_);
  tables_ = std::move(new_tables);
  functions_ = std::move(new_functions);
  // Raised only after a successful swap; run passes the number along with each statement.
  version_.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool SchemaCache::refresh() {
  std::lock_guard lock(reload_mutex_);
  auto now = std::chrono::steady_clock::now();
  if (now - last_reload_ < std::chrono::seconds(1)) return false;
  // Set before the attempt, so a failed reload counts too and an unreachable database is not tried
  // again on each miss.
  last_reload_ = now;
  return reload();
}

std::optional<TableInfo> SchemaCache::table(const std::string& name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    {
      // The inner block releases this lock before refresh is called: reload takes mutex_
      // exclusively and would otherwise wait forever on its own thread.
      std::shared_lock lock(mutex_);
      auto it = tables_.find(name);
      if (it != tables_.end()) return it->second;
    }
    if (attempt == 0 && !refresh()) break;
  }
  return std::nullopt;
}

// An unknown name gives an empty list and no reload. call_function refreshes instead, because for
// it a known name without a fitting overload is a miss as well.
std::vector<FunctionInfo> SchemaCache::functions(const std::string& name) {
  std::shared_lock lock(mutex_);
  auto it = functions_.find(name);
  if (it != functions_.end()) return it->second;
  return {};
}

}  // namespace kelvoria::gateway::rest
