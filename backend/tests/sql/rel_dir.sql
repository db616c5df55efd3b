-- Direction of a row's relation to the host in the host reads: seen from the
-- row, "out" when the row is the from_id end, for every kind and every
-- section read, and the same as list_my_relations gives for that row.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset

create function pg_temp.link(p_from uuid, p_to uuid, p_kind text) returns void
language sql as $$ insert into relations (from_id, to_id, kind) values (p_from, p_to, p_kind) $$;

-- Each kind both ways between the project and one note: stored from the note
-- ("row → host") or from the project ("host → row").
create temp table kind_cases (kind text, stored text, rel_dir text);
insert into kind_cases values
  ('belongs_to', 'row → host', 'out'),   -- the note is inside the project
  ('belongs_to', 'host → row', 'in'),    -- the note holds the project
  ('connected_to', 'row → host', 'out'),
  ('connected_to', 'host → row', 'in'),
  ('located_at', 'row → host', 'out'),
  ('located_at', 'host → row', 'in'),
  ('attending', 'row → host', 'out'),
  ('attending', 'host → row', 'in'),
  ('attached_to', 'row → host', 'out'),
  ('attached_to', 'host → row', 'in'),
  ('assigned', 'row → host', 'out'),
  ('assigned', 'host → row', 'in'),
  ('tagged', 'row → host', 'out'),
  ('tagged', 'host → row', 'in'),
  ('embedded_in', 'row → host', 'out'),  -- the note is embedded in the host's text
  ('embedded_in', 'host → row', 'in'),   -- the note's text embeds the host
  ('some_new_kind', 'row → host', 'out'),
  ('some_new_kind', 'host → row', 'in');
grant select on kind_cases to authenticated;

select tests.item(:'olga', 'project', 'Host') as host \gset
select pg_temp.link(case c.stored when 'row → host' then n.id else :'host'::uuid end,
                    case c.stored when 'row → host' then :'host'::uuid else n.id end, c.kind)
  from kind_cases c
  cross join lateral tests.item(:'olga', 'note', c.kind || ' ' || c.stored) n(id);

select tests.login(:'olga');
select results_eq(
  format($$select title, rel_kind, rel_dir from list_my_notes(%L, false) order by title$$, :'host'),
  $$select kind || ' ' || stored, kind, rel_dir from kind_cases order by 1$$,
  'host read: every kind, stored either way, gives its direction seen from the row');
select is_empty(
  format($$select t.title
             from list_my_notes(%1$L, false) t
             join list_my_relations(%1$L, array(select id from list_my_notes(%1$L, false))) r
               on r.item_id = t.id and r.kind = t.rel_kind
            where r.dir is distinct from t.rel_dir$$, :'host'),
  'the host read and list_my_relations agree on every row''s direction');
select tests.logout();

-- Every section read passes the direction on: an item of its type inside the
-- host, and one the host is inside.
create temp table read_cases (fn text, type text);
insert into read_cases values
  ('list_my_notes', 'note'), ('list_my_lists', 'list'), ('list_my_files', 'file'),
  ('list_my_mail_tree', 'mail'), ('list_my_contacts_tree', 'contact'), ('list_my_chats_tree', 'chat'),
  ('list_my_places_tree', 'place'), ('list_my_projects', 'project'), ('list_my_spaces', 'space'),
  ('list_my_tasks', 'task'), ('list_my_events', 'event');
grant select on read_cases to authenticated;

select tests.item(:'olga', 'space', 'Centre') as centre \gset
select pg_temp.link(tests.item(:'olga', type, 'inside ' || type), :'centre', 'belongs_to'),
       pg_temp.link(:'centre', tests.item(:'olga', type, 'around ' || type), 'belongs_to')
  from read_cases;

create function pg_temp.dirs_of(p_fn text, p_host uuid) returns text
language plpgsql as $$
declare
  v text;
begin
  execute format($q$select string_agg(split_part(title, ' ', 1) || ':' || rel_dir, ',' order by title)
                      from public.%I(p_host => %L, p_show_all => false)$q$, p_fn, p_host)
    into v;
  return v;
end
$$;

select tests.login(:'olga');
select results_eq(
  format($$select fn, pg_temp.dirs_of(fn, %L) from read_cases order by fn$$, :'centre'),
  $$select fn, 'around:in,inside:out' from read_cases order by fn$$,
  'each section read: the item inside the host is "out", the host''s container "in"');
select tests.logout();

-- Same-type hosts, the rows the panels split: on a parent's page its
-- sub-item is "out" (below), on the sub-item's page the parent is "in" (above).
create temp table nest_cases (fn text, type text);
insert into nest_cases values ('list_my_projects', 'project'), ('list_my_spaces', 'space'), ('list_my_tasks', 'task');
grant select on nest_cases to authenticated;
create temp table nested (type text, parent uuid, child uuid);
grant select on nested to authenticated;
insert into nested
  select type, tests.item(:'olga', type, 'parent'), tests.item(:'olga', type, 'child') from nest_cases;
select pg_temp.link(child, parent, 'belongs_to') from nested;

create function pg_temp.one_dir(p_fn text, p_host uuid, p_title text) returns text
language plpgsql as $$
declare
  v text;
begin
  execute format('select rel_dir from public.%I(p_host => %L, p_show_all => false) where title = %L',
                 p_fn, p_host, p_title)
    into v;
  return v;
end
$$;

select tests.login(:'olga');
select results_eq(
  $$select c.fn, pg_temp.one_dir(c.fn, n.parent, 'child'), pg_temp.one_dir(c.fn, n.child, 'parent')
      from nest_cases c join nested n using (type) order by c.fn$$,
  $$select fn, 'out'::text, 'in'::text from nest_cases order by fn$$,
  'sub-item on its parent''s page "out", parent on the sub-item''s page "in"');
select tests.logout();

-- Two folders inside each other through the host: the row's own link to the
-- host is the one shown, and only the folder inside the host is opened.
select tests.item(:'olga', 'note_folder', 'Both ways') as both_ways \gset
select tests.item(:'olga', 'note_folder', 'Holder') as holder \gset
select tests.item(:'olga', 'note', 'In both ways') as in_both \gset
select tests.item(:'olga', 'note', 'Sibling') as sibling \gset
select pg_temp.link(:'both_ways', :'host', 'belongs_to');
select pg_temp.link(:'host', :'both_ways', 'belongs_to');
select pg_temp.link(:'in_both', :'both_ways', 'belongs_to');
select pg_temp.link(:'host', :'holder', 'belongs_to');
select pg_temp.link(:'sibling', :'holder', 'belongs_to');

select tests.login(:'olga');
select results_eq(
  format($$select title, rel_kind, rel_dir from list_my_notes(%L, false)
            where title in ('Both ways', 'Holder', 'In both ways', 'Sibling') order by title$$, :'host'),
  $$values ('Both ways'::text, 'belongs_to'::text, 'out'::text),
           ('Holder', 'belongs_to', 'in'),
           ('In both ways', null, null)$$,
  'a link both ways shows as "out"; the folder the host is in ("in") is not opened');
select tests.logout();

select * from finish();
rollback;
