-- Objects of bucket "files": a user writes only under their own id, and reads
-- their own objects and those of file items they can see.
begin;
select * from no_plan();

select tests.create_user('alice@example.com', 'Alice') as alice \gset
select tests.create_user('bob@example.com', 'Bob') as bob \gset
select tests.create_user('carol@example.com', 'Carol') as carol \gset
select tests.create_user('wait@example.com', 'Waiting', false) as waiting \gset
insert into storage.buckets (id, name) values ('other', 'other');

insert into storage.objects (bucket_id, name, owner) values
  ('files', :'alice' || '/shared.pdf', :'alice'),
  ('files', :'alice' || '/private.pdf', :'alice'),
  ('files', :'alice' || '/old.pdf', :'alice'),
  ('files', :'bob' || '/mine.txt', :'bob'),
  ('other', :'alice' || '/elsewhere.txt', :'alice');

-- A file item of alice's whose current content is shared.pdf and an earlier
-- one old.pdf; bob may read the item, carol may not.
insert into items (id, type, title, created_by) values (gen_random_uuid(), 'file', 'Report', :'alice')
  returning id as report \gset
insert into item_access (item_id, user_id, level) values (:'report', :'alice', 'owner'), (:'report', :'bob', 'reader');
insert into file_variants (item_id, ordinal, storage_path, mime, size_bytes)
  values (:'report', 1, :'alice' || '/old.pdf', 'application/pdf', 1) returning id as old_variant \gset
insert into file_details (item_id, storage_path) values (:'report', :'alice' || '/shared.pdf');

create function pg_temp.as_user(p_user uuid) returns void
language plpgsql as $$
begin
  if p_user is null then perform tests.login_anon(); else perform tests.login(p_user); end if;
end
$$;

create function pg_temp.names_seen(p_user uuid) returns text
language plpgsql as $$
declare
  v text;
begin
  perform pg_temp.as_user(p_user);
  select coalesce(string_agg(bucket_id || ':' || split_part(name, '/', 2), ' ' order by bucket_id, split_part(name, '/', 2)), '')
    into v from storage.objects;
  perform tests.logout();
  return v;
end
$$;

-- 'ok:<rows>' or the refusal's SQLSTATE.
create function pg_temp.try_as(p_user uuid, p_sql text) returns text
language plpgsql as $$
declare
  n bigint;
begin
  perform pg_temp.as_user(p_user);
  begin
    execute p_sql;
    get diagnostics n = row_count;
    perform tests.logout();
    return 'ok:' || n;
  exception when others then
    perform tests.logout();
    return sqlstate;
  end;
end
$$;

select is(pg_temp.names_seen(w.who), w.seen, w.label)
  from (values
    (:'alice'::uuid, 'files:old.pdf files:private.pdf files:shared.pdf', 'alice reads her own objects in files'),
    (:'bob'::uuid, 'files:mine.txt files:old.pdf files:shared.pdf',
     'bob reads his own and the current and earlier content of a file item shared with him'),
    (:'carol'::uuid, '', 'carol reads nothing of others'),
    (:'waiting'::uuid, '', 'an unapproved user reads nothing'),
    (null::uuid, '', 'anonymous callers read nothing')
  ) w(who, seen, label);

select is(pg_temp.try_as(w.who, format(w.stmt, w.owner_id)), w.outcome, w.label)
  from (values
    (:'alice'::uuid, :'alice', $$insert into storage.objects (bucket_id, name) values ('files', '%s/new.txt')$$, 'ok:1',
     'alice uploads under her own id'),
    (:'alice'::uuid, :'alice', $$insert into storage.objects (bucket_id, name) values ('files', '%s')$$, '42501',
     'a bare id is no path under it'),
    (:'alice'::uuid, :'alice', $$insert into storage.objects (bucket_id, name) values ('other', '%s/x.txt')$$, '42501',
     'no writes to other buckets'),
    (:'bob'::uuid, :'alice', $$insert into storage.objects (bucket_id, name) values ('files', '%s/planted.txt')$$,
     '42501', 'bob cannot upload under alice''s id'),
    (:'bob'::uuid, :'alice', $$update storage.objects set metadata = '{}' where name = '%s/shared.pdf'$$, 'ok:0',
     'a reader cannot overwrite'),
    (:'bob'::uuid, :'alice', $$delete from storage.objects where name like '%s/%%'$$, 'ok:0',
     'a reader cannot delete'),
    (:'bob'::uuid, :'bob', $$update storage.objects set name = replace(name, '%s', '00000000-0000-0000-0000-000000000000')$$,
     '42501', 'bob cannot move his object out from under his id'),
    (:'waiting'::uuid, :'waiting', $$insert into storage.objects (bucket_id, name) values ('files', '%s/x.txt')$$,
     '42501', 'an unapproved user cannot upload'),
    (null::uuid, :'alice', $$insert into storage.objects (bucket_id, name) values ('files', '%s/x.txt')$$, '42501',
     'anonymous callers cannot upload'),
    (:'alice'::uuid, :'alice', $$update storage.objects set metadata = '{"a":1}' where name = '%s/private.pdf'$$,
     'ok:1', 'alice updates her own object'),
    (:'alice'::uuid, :'alice', $$delete from storage.objects where name = '%s/new.txt'$$, 'ok:1',
     'alice deletes her own object')
  ) w(who, owner_id, stmt, outcome, label);

select is((select count(*)::int from storage.objects where name like :'alice' || '/%'), 4,
  'only alice''s own writes changed her objects');

-- Access follows the item: once bob's grant goes, so does the object.
delete from item_access where item_id = :'report' and user_id = :'bob';
select is(pg_temp.names_seen(:'bob'), 'files:mine.txt', 'a revoked reader no longer reads the object');

-- A purged variant's path is no longer readable through the item.
insert into item_access (item_id, user_id, level) values (:'report', :'bob', 'reader');
update file_variants set purged_at = now() where id = :'old_variant';
select is(pg_temp.names_seen(:'bob'), 'files:mine.txt files:shared.pdf', 'a purged variant is not readable');

select * from finish();
rollback;
