-- Section reads at scale give every caller exactly the rows of the previous
-- body of the tree read: the same rows in the same order, with the same
-- levels, orphan flags, parents and host relations. Callers: the large
-- account, a user sharing items with it both ways, and a stranger; with and
-- without hidden rows, without a host and with hosts of several kinds.
begin;
\ir section_reads_scale_fixture.psql
\ir section_reads_scale_reference.psql
select * from no_plan();

select scale.make_users('scale', 100) as users \gset
select scale.fill(u[1], u[2:], 20000, 100000) from (select :'users'::uuid[] as u) x;
-- The previous body needs current statistics to answer the large account in time.
analyze;

create temp table callers (who text, id uuid);
insert into callers
select w, (:'users'::uuid[])[n] from (values ('large', 1), ('sharing', 2), ('stranger', 100)) v (w, n);

create temp table sections (fn text, types text[], nest text[]);
insert into sections values
  ('list_my_notes', '{note,note_folder}', '{note_folder}'),
  ('list_my_lists', '{list,list_folder}', '{list_folder}'),
  ('list_my_files', '{file,folder}', '{folder}'),
  ('list_my_mail_tree', '{mail,mail_folder}', '{mail_folder}'),
  ('list_my_contacts_tree', '{contact,contact_folder}', '{contact_folder}'),
  ('list_my_chats_tree', '{chat,chat_folder}', '{chat_folder}'),
  ('list_my_places_tree', '{place,place_folder}', '{place_folder}'),
  ('list_my_projects', '{project}', '{project}'),
  ('list_my_spaces', '{space}', '{space}'),
  ('list_my_tasks', '{task}', '{task}'),
  ('list_my_events', '{event}', '{}');

-- Hosts, each seen by a caller who can see it: the large account's fullest
-- folder of each section, its fullest project and task, a folder in a cycle,
-- the item with the most links of any kind, an item shared with it by the
-- sharing user and one of its own items shared with that user; the sharing
-- user's own shared item.
create temp table hosts (who text, label text, id uuid);
insert into hosts
select 'large', 'fullest ' || i.type, (array_agg(i.id order by n desc, i.id))[1]
  from (select r.to_id, count(*) as n from relations r where r.kind = 'belongs_to' group by r.to_id) c
  join items i on i.id = c.to_id
 where i.created_by = (select id from callers where who = 'large')
   and i.type in ('note_folder', 'list_folder', 'folder', 'mail_folder', 'contact_folder', 'chat_folder',
                  'place_folder', 'project', 'task')
   -- The fullest one it still sees: which items are given up varies with their random ids.
   and app.can_see(i.id, i.created_by)
 group by i.type;
insert into hosts
select 'large', 'folder in a cycle', r.to_id
  from relations r join relations back on back.from_id = r.to_id and back.to_id = r.from_id
  join items i on i.id = r.to_id and i.type = 'note_folder'
 where r.kind = 'belongs_to' and back.kind = 'belongs_to'
 order by r.to_id limit 1;
insert into hosts
select 'large', 'most links', x.id
  from (select from_id as id from relations union all select to_id from relations) x
 group by x.id order by count(*) desc, x.id limit 1;
insert into hosts
select 'large', 'shared with it', a.item_id
  from item_access a join items i on i.id = a.item_id
 where a.user_id = (select id from callers where who = 'large')
   and i.created_by = (select id from callers where who = 'sharing')
 order by a.item_id limit 1;
insert into hosts
select w, 'own item shared with the other', x.item_id
  from (select a.item_id from item_access a join items i on i.id = a.item_id
         where a.user_id = (select id from callers where who = 'sharing') and a.level = 'reader'
           and i.created_by = (select id from callers where who = 'large')
         order by a.item_id limit 1) x,
       (values ('large'), ('sharing')) v (w);
insert into hosts
select 'sharing', 'own shared item', a.item_id
  from item_access a join items i on i.id = a.item_id
 where a.user_id = (select id from callers where who = 'large')
   and i.created_by = (select id from callers where who = 'sharing')
 order by a.item_id limit 1;

-- Hosts given up or in the trash are not the caller's to read from; an item
-- picked twice is read once.
delete from hosts h using callers c where c.who = h.who and not app.can_see(h.id, c.id);
delete from hosts h using hosts o where o.who = h.who and o.id = h.id and o.label < h.label;
select ok((select count(*) >= 10 from hosts), 'the hosts of the cases are found');

-- The cases and what the previous body gives for each, in its order.
create temp table cases as
select row_number() over (order by c.who, s.fn, h.label nulls first, f.show_all) as case_id,
       c.who, c.id as caller, s.fn, s.types, s.nest, h.label, h.id as host, f.show_all
  from callers c
  cross join sections s
  cross join (values (false), (true)) f (show_all)
  left join lateral (select null::text as label, null::uuid as id
                     union all
                     select h.label, h.id from hosts h where h.who = c.who) h on true
 -- Hidden rows are shown on request in a few reads only: the rest are the same.
 where not f.show_all or s.fn in ('list_my_notes', 'list_my_tasks');
create temp table expected as
select k.case_id, t.*
  from cases k
  cross join lateral reference_reads.tree_rows(k.caller, k.types, k.nest, k.host, k.show_all)
    with ordinality t (id, title, item_type, created_at, my_level, is_orphan, parents, rel_kind, rel_dir, ord);
grant select on cases, expected, hosts to authenticated;

select ok((select count(*) from expected e join cases k using (case_id) where k.who = 'large' and k.host is null
            and k.fn = 'list_my_notes' and not k.show_all) > 2000,
          'the large account''s notes section holds thousands of rows');

create function pg_temp.actual(p_fn text, p_host uuid, p_show_all boolean)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language plpgsql as $$
begin
  return query execute format(
    'select id, title, item_type, created_at, my_level, is_orphan, parents, rel_kind, rel_dir
       from public.%I(p_host => $1, p_show_all => $2)', p_fn) using p_host, p_show_all;
end
$$;

create function pg_temp.compare(p_who text) returns setof text
language plpgsql as $$
declare
  k record;
begin
  for k in select * from cases where who = p_who order by case_id loop
    return next results_eq(
      format('select * from pg_temp.actual(%L, %L, %L)', k.fn, k.host, k.show_all),
      format('select id, title, item_type, created_at, my_level, is_orphan, parents, rel_kind, rel_dir
                from expected where case_id = %s order by ord', k.case_id),
      format('%s caller, %s%s%s: same rows as before', k.who, k.fn, coalesce(', host: ' || k.label, ''),
             case when k.show_all then ', hidden shown' else '' end));
  end loop;
end
$$;

select tests.login(id) from callers where who = 'large';
select pg_temp.compare('large');
select tests.logout();
select tests.login(id) from callers where who = 'sharing';
select pg_temp.compare('sharing');
select tests.logout();
select tests.login(id) from callers where who = 'stranger';
select pg_temp.compare('stranger');
select tests.logout();

-- A host the caller cannot see is still reported as missing.
select tests.login(id) from callers where who = 'stranger';
select throws_ok(format('select * from list_my_notes(%L, false)', h.id), 'P0002', null,
                 'host mode on a host the caller cannot see: ' || h.label)
  from hosts h where h.who = 'large' and h.label in ('fullest note_folder', 'most links');
select tests.logout();

-- A grant carries whether its item is in the trash, however the grant or the
-- trash state came about; the reads above rest on it for the orphan flags.
create function pg_temp.flag_mismatches() returns bigint
language sql as $$
  select count(*) from item_access a join items i on i.id = a.item_id
   where a.item_trashed is distinct from (i.trashed_at is not null)
$$;
select ok((select count(*) > 0 from item_access where item_trashed), 'the fixture has grants of trashed items');
select is(pg_temp.flag_mismatches(), 0::bigint, 'every grant agrees with its item after the fixture');

create temp table flagged as
select i.id from items i
 where i.trashed_at is null and (select count(*) from item_access a where a.item_id = i.id) > 1
 order by i.id limit 1;
update items set trashed_at = now() where id = (select id from flagged);
select ok((select bool_and(item_trashed) from item_access where item_id = (select id from flagged)),
          'trashing an item flags all its grants');
update item_access set item_trashed = false where item_id = (select id from flagged);
select ok((select bool_and(item_trashed) from item_access where item_id = (select id from flagged)),
          'a grant cannot be unflagged while its item is in the trash');
insert into item_access (item_id, user_id, level)
select (select id from flagged), c.id, 'reader' from callers c where c.who = 'stranger';
select ok((select item_trashed from item_access a join callers c on c.id = a.user_id and c.who = 'stranger'
            where a.item_id = (select id from flagged)),
          'a grant made on a trashed item is flagged');
update items set trashed_at = null where id = (select id from flagged);
select ok((select not bool_or(item_trashed) from item_access where item_id = (select id from flagged)),
          'restoring the item clears the flag of all its grants');
select is(pg_temp.flag_mismatches(), 0::bigint, 'every grant agrees with its item after the changes');

select * from finish();
rollback;
