-- Structural guarantees every migration must keep: row-level security on each
-- table, and procedures that run with fixed settings and only for the roles
-- meant to call them.
begin;
select * from no_plan();

select is_empty(
  $$select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace
     where n.nspname = 'public' and c.relkind in ('r', 'p') and not c.relrowsecurity$$,
  'every table in public has row-level security enabled');

select is_empty(
  $$select c.relname, r.rolname, p.privilege_type
      from pg_class c join pg_namespace n on n.oid = c.relnamespace
      cross join (values ('anon'), ('authenticated')) r(rolname)
      cross join (values ('INSERT'), ('UPDATE'), ('DELETE'), ('TRUNCATE')) p(privilege_type)
     where n.nspname = 'public' and c.relkind in ('r', 'p', 'v')
       and has_table_privilege(r.rolname, c.oid, p.privilege_type)$$,
  'the API roles cannot write any table of public directly');

select is_empty(
  $$select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and p.prokind = 'f' and not p.prosecdef$$,
  'every procedure in public runs as security definer');

select is_empty(
  $$select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname in ('public', 'app')
       and not exists (select 1 from unnest(coalesce(p.proconfig, '{}')) c where c like 'search_path=%')$$,
  'every procedure fixes its search_path');

-- Who may execute what.
select is_empty(
  $$select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and has_function_privilege('anon', p.oid, 'execute')
       and p.proname not in ('display_name_available')$$,
  'anon may call only the sign-up name check');

select is_empty(
  $$select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname in ('public', 'app')
       and exists (select 1 from aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a
                    where a.grantee = 0 and a.privilege_type = 'EXECUTE')$$,
  'no procedure is executable by PUBLIC');

select is_empty(
  $$select p.proname from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'app' and has_function_privilege('authenticated', p.oid, 'execute')
       -- row-level security policies call these as the caller
       and p.proname not in ('my_level', 'level_rank', 'storage_path_is_mine', 'storage_path_is_visible')$$,
  'internal helpers are not callable by API users');

select ok(not has_function_privilege('authenticated', 'public.grant_admin(text)', 'execute'),
  'grant_admin is not callable by API users');
select ok(has_function_privilege('service_role', 'public.grant_admin(text)', 'execute'),
  'grant_admin is callable by the service role');

-- The procedures the client calls exist with the parameter names it sends.
select has_function('public', f, args, format('%s(%s)', f, array_to_string(args, ', ')))
  from (values
    ('my_status', array[]::text[]),
    ('display_name_available', array['text']),
    ('set_display_name', array['text']),
    ('set_pref', array['text', 'jsonb']),
    ('set_user_approved', array['uuid', 'boolean']),
    ('my_usage_stats', array[]::text[]),
    ('admin_usage_stats', array[]::text[]),
    ('get_item', array['uuid']),
    ('create_item', array['text', 'text', 'text']),
    ('update_item', array['uuid', 'integer', 'text', 'text', 'text[]']),
    ('add_belongs_to', array['uuid', 'uuid']),
    ('my_levels', array['uuid[]']),
    ('item_creators', array['uuid[]']),
    ('list_my_updated_at', array['uuid[]']),
    ('nav_badges', array[]::text[]),
    ('grant_admin', array['text'])
  ) t(f, args);

select results_eq(
  $$select p.proname::text collate "default", array_to_string(p.proargnames[1:p.pronargs], ',') collate "default"
      from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and p.proname in ('display_name_available', 'set_display_name', 'set_pref',
       'set_user_approved', 'get_item', 'create_item', 'update_item', 'add_belongs_to', 'my_levels',
       'item_creators', 'list_my_updated_at', 'grant_admin')
     order by 1$$,
  $$values ('add_belongs_to', 'p_item,p_container'), ('create_item', 'p_type,p_title,p_body'),
      ('display_name_available', 'p_name'), ('get_item', 'p_id'), ('grant_admin', 'p_email'),
      ('item_creators', 'p_ids'), ('list_my_updated_at', 'p_ids'), ('my_levels', 'p_ids'),
      ('set_display_name', 'p_name'), ('set_pref', 'p_key,p_value'),
      ('set_user_approved', 'p_user,p_approved'),
      ('update_item', 'p_id,p_expected_version,p_title,p_body,p_clear')$$,
  'parameter names are the ones the client sends');

select ok((select pronargdefaults from pg_proc where oid = 'public.create_item(text, text, text)'::regprocedure) = 1,
  'create_item may be called without p_body');
select ok((select pronargdefaults from pg_proc where oid = 'public.update_item(uuid, integer, text, text, text[])'::regprocedure) = 1,
  'update_item may be called without p_clear');

select * from finish();
rollback;
