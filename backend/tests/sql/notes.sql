-- Note texts and what they embed: the size limit of a body, resolving the
-- titles and file pictures a note refers to, file items made from uploaded
-- pictures, and the mentions an embedded item lists. Each read gives only
-- what the caller may see.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('una@example.com', 'Una Reader') as una \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- 'ok:<rows>' or the refusal's SQLSTATE, run as the user.
create function pg_temp.try_as(p_user uuid, p_sql text) returns text
language plpgsql as $$
declare
  n bigint;
begin
  perform tests.login(p_user);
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

-- One text per row of a read, run as the user.
create function pg_temp.read_as(p_user uuid, p_sql text) returns text
language plpgsql as $$
declare
  v text;
begin
  perform tests.login(p_user);
  execute format('select coalesce(string_agg(q::text, %L order by q::text), %L) from (%s) q', ' ', '', p_sql)
    into v;
  perform tests.logout();
  return v;
end
$$;

-- Body limit: 524,288 bytes of UTF-8, whatever the number of letters ---------------------------

select tests.login(:'olga');
select lives_ok(format('select create_item(%L, %L, %L)', 'note', 'exact', repeat('ж', 262144)),
  'a body of exactly 512 KiB in two-byte letters is taken');
select throws_ok(format('select create_item(%L, %L, %L)', 'note', 'over', repeat('ж', 262144) || 'x'), '22001', null,
  'one byte more is refused at creation');
select create_item('note', 'Plan', '<p></p>') as note \gset
select create_item('task', 'Buy milk') as task \gset
select create_item('task', 'Private task') as secret \gset
select throws_ok(format('select update_item(%L, 1, null, %L)', :'note', repeat('ж', 262144) || 'x'), '22001', null,
  'one byte more is refused when saving');
select is((select version from items where id = :'note'), 1, 'a refused save leaves the note as it was');
select tests.logout();

-- Storage objects stand for uploads already done.
insert into storage.objects (bucket_id, name, owner) values
  ('files', :'olga' || '/a-pic.png', :'olga'),
  ('files', :'olga' || '/b-old.png', :'olga'),
  ('files', :'una' || '/u-pic.png', :'una');

-- create_file ----------------------------------------------------------------------------------

create temp table file_cases (who text, path text, size bigint, sha text, expected text);
insert into file_cases values
  ('olga', :'olga' || '/a-pic.png', 10, repeat('a', 64), 'ok:1'),
  ('olga', :'una' || '/u-pic.png', 10, repeat('a', 64), '42501'),
  ('olga', :'olga' || '/missing.png', 10, repeat('a', 64), 'P0002'),
  ('olga', 'a-pic.png', 10, repeat('a', 64), '42501'),
  ('olga', :'olga' || '/a-pic.png', 52428801, repeat('a', 64), '22023'),
  ('olga', :'olga' || '/a-pic.png', -1, repeat('a', 64), '22023'),
  ('olga', :'olga' || '/a-pic.png', 10, repeat('A', 64), '22023'),
  ('olga', :'olga' || '/a-pic.png', 10, null, '22023'),
  ('waiting', :'olga' || '/a-pic.png', 10, repeat('a', 64), '42501');
select is(pg_temp.try_as(case who when 'olga' then :'olga'::uuid else :'waiting'::uuid end,
            format('select create_file(%L, %L, %s, %L, %L, null)', path, 'image/png', size, 'pic.png', sha)),
          expected, format('create_file as %s of %s (%s bytes)', who, path, size))
  from file_cases;

select tests.login(:'olga');
select create_file(:'olga' || '/a-pic.png', 'image/png', 1234, 'Holiday 1.png', repeat('b', 64), null) as pic \gset
select create_file(:'olga' || '/b-old.png', '', 5, 'old.png', repeat('c', 64), 'Old one') as old \gset
select tests.logout();
select results_eq(
  format($$select i.type, i.title, d.mime, d.original_filename, d.size_bytes, d.storage_path,
                  d.variant_id = v.id, v.ordinal, a.level
             from items i join file_details d on d.item_id = i.id join file_variants v on v.item_id = i.id
             join item_access a on a.item_id = i.id where i.id = %L$$, :'pic'),
  format($$values ('file'::text, 'Holiday 1.png'::text, 'image/png'::text, 'Holiday 1.png'::text, 1234::bigint,
                   %L::text, true, 1, 'owner'::text)$$, :'olga' || '/a-pic.png'),
  'a new file item: named after the file, its first variant current, owned by the uploader');
select is((select mime || ' / ' || title from items i join file_details d on d.item_id = i.id where i.id = :'old'),
  'application/octet-stream / Old one', 'no type given is stored as octet-stream; a title wins over the file name');
select ok(exists (select 1 from file_variant_holders h join file_variants v on v.id = h.variant_id
                   where v.item_id = :'pic' and h.user_id = :'olga'), 'the uploader keeps the first variant');

select variant_id as pic_variant from file_details where item_id = :'pic' \gset
select variant_id as old_variant from file_details where item_id = :'old' \gset
update file_variants set purged_at = now() where id = :'old_variant';

-- Una may read the note, the task and the picture, not the secret task nor the old file.
insert into item_access (item_id, user_id, level) values
  (:'note', :'una', 'reader'), (:'task', :'una', 'reader'), (:'pic', :'una', 'reader');

-- resolve_embedded_items / resolve_file_variants ------------------------------------------------

create temp table resolve_cases (who text, call text, expected text);
insert into resolve_cases values
  ('olga', format('select item_type, title from resolve_embedded_items(array[%L, %L, %L, %L]::uuid[])',
                  :'task', :'secret', :'note', gen_random_uuid()),
   '(note,Plan) (task,"Buy milk") (task,"Private task")'),
  ('una', format('select item_type, title from resolve_embedded_items(array[%L, %L]::uuid[])', :'task', :'secret'),
   '(task,"Buy milk")'),
  ('sam', format('select item_type, title from resolve_embedded_items(array[%L, %L]::uuid[])', :'task', :'note'), ''),
  ('olga', 'select * from resolve_embedded_items(null)', ''),
  ('olga', format('select storage_path is not null, purged, original_filename from resolve_file_variants(array[%L, %L, %L]::uuid[])',
                  :'pic_variant', :'old_variant', gen_random_uuid()),
   '(f,t,old.png) (t,f,"Holiday 1.png")'),
  ('una', format('select storage_path = %L, purged from resolve_file_variants(array[%L, %L]::uuid[])',
                 :'olga' || '/a-pic.png', :'pic_variant', :'old_variant'),
   '(t,f)'),
  ('sam', format('select * from resolve_file_variants(array[%L]::uuid[])', :'pic_variant'), '');
select is(pg_temp.read_as(case who when 'olga' then :'olga'::uuid when 'una' then :'una'::uuid else :'sam'::uuid end, call),
          expected, format('%s: %s', who, left(call, 60)))
  from resolve_cases;

update items set trashed_at = now() where id = :'secret';
select is(pg_temp.read_as(:'olga', format('select title from resolve_embedded_items(array[%L]::uuid[])', :'secret')),
  '', 'an item in the trash is no longer resolved');
update items set trashed_at = null where id = :'secret';

select is(pg_temp.try_as(:'waiting', format('select * from resolve_embedded_items(array[%L]::uuid[])', :'task')),
  '42501', 'an account waiting for approval resolves nothing');
select is(pg_temp.try_as(:'waiting', format('select * from resolve_file_variants(array[%L]::uuid[])', :'pic_variant')),
  '42501', 'nor file variants');
select is(pg_temp.try_as(:'olga', format('select * from resolve_embedded_items(array(select gen_random_uuid() from generate_series(1, 5001)))')),
  '22023', 'a batch larger than any note could need is refused');

-- Storage: the picture of a note is readable only by those who can see its file item.
select is(pg_temp.try_as(:'una', format($$select 1 from storage.objects where name = %L$$, :'olga' || '/a-pic.png')),
  'ok:1', 'a reader of the file item reads its picture');
select is(pg_temp.try_as(:'sam', format($$select 1 from storage.objects where name = %L$$, :'olga' || '/a-pic.png')),
  'ok:0', 'a stranger does not');

-- mentions_of: notes embedding the item and messages referring to it ----------------------------

select tests.login(:'olga');
select embed_item(:'task', :'note');
select embed_item(:'secret', :'note');
select update_item(:'note', null, null, '<h2>Shopping</h2><p>get <a data-item="x">milk</a> today</p>');
select create_item('note', 'Hidden note', '<p>also</p>') as note2 \gset
select embed_item(:'task', :'note2');
select tests.logout();

insert into messages (id, anchor_id, author_id, body) values
  (gen_random_uuid(), :'note', :'una', 'see the task') returning id as msg \gset
insert into message_refs (message_id, item_id) values (:'msg', :'task');
insert into messages (id, anchor_id, author_id, body, deleted_at) values
  (gen_random_uuid(), :'note', :'una', 'gone', now()) returning id as gone \gset
insert into message_refs (message_id, item_id) values (:'gone', :'task');

create temp table mention_cases (who text, item text, expected text);
insert into mention_cases values
  ('olga', :'task', '("Hidden note",note,"Olga Owner",also) (Plan,note,"Olga Owner","Shopping get milk today") (Plan,note,"Una Reader","see the task")'),
  ('una', :'task', '(Plan,note,"Olga Owner","Shopping get milk today") (Plan,note,"Una Reader","see the task")'),
  ('una', :'secret', 'P0002'),
  ('sam', :'task', 'P0002'),
  ('waiting', :'task', '42501');
create function pg_temp.mentions(p_user uuid, p_item uuid) returns text
language plpgsql as $$
begin
  return pg_temp.read_as(p_user, format(
    'select anchor_title, anchor_type, author_name, body from mentions_of(%L)', p_item));
exception when others then
  perform tests.logout();
  return sqlstate;
end
$$;
select is(pg_temp.mentions(case who when 'olga' then :'olga'::uuid when 'una' then :'una'::uuid
                                     when 'sam' then :'sam'::uuid else :'waiting'::uuid end, item::uuid), expected, format('mentions of an item as %s', who))
  from mention_cases;

select tests.login(:'olga');
select unembed_item(:'task', :'note2');
select tests.logout();
select is(pg_temp.read_as(:'olga', format('select anchor_title from mentions_of(%L) where anchor_id = %L', :'task', :'note2')),
  '', 'a note no longer embedding the item is no longer listed');

-- Privileges -------------------------------------------------------------------------------------

select ok(not has_function_privilege('anon', f, 'execute') and has_function_privilege('authenticated', f, 'execute'),
          f || ' is callable by signed-in users only')
  from unnest(array['public.resolve_embedded_items(uuid[])', 'public.resolve_file_variants(uuid[])',
                    'public.create_file(text, text, bigint, text, text, text)', 'public.mentions_of(uuid)']) f;

select * from finish();
rollback;
