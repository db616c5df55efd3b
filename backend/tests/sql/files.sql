-- Files: new contents, the versions list with who keeps what, making an older
-- version current, the countdown and the scheduled removal of versions and
-- of stored contents nobody names, attaching files to other items.
begin;
select * from no_plan();

select tests.create_user('ann@example.com', 'Ann Owner') as ann \gset
select tests.create_user('ed@example.com', 'Ed Editor') as ed \gset
select tests.create_user('rae@example.com', 'Rae Reader') as rae \gset
select tests.create_user('sid@example.com', 'Sid Stranger') as sid \gset


-- A stored object of the user's, as an upload leaves it.
create function pg_temp.stored(p_user uuid, p_name text, p_age interval default '0') returns text
language sql as $$
  insert into storage.objects (bucket_id, name, owner, created_at)
  values ('files', p_user || '/' || p_name, p_user, now() - p_age) returning name
$$;

create function pg_temp.sha(p_text text) returns text
language sql as $$ select encode(sha256(convert_to(p_text, 'UTF8')), 'hex') $$;

-- The versions as the user sees them, one text per version, newest first.
create function pg_temp.versions(p_user uuid, p_file uuid) returns text[]
language plpgsql as $$
declare
  v text[];
begin
  perform tests.login(p_user);
  select array_agg(format('%s%s %s kept:%s%s%s', ordinal, case when is_head then '*' else '' end,
                          case when purged then 'purged' when days_left is null then 'live'
                               else days_left || 'd' end,
                          holders_count, case when i_hold then ' mine' else '' end,
                          case when cardinality(disclaimed_by) > 0 then ' declined:' || cardinality(disclaimed_by)
                               else '' end)
                   order by ordinal desc)
    into v from public.list_file_variants(p_file);
  perform tests.logout();
  return v;
end
$$;

create function pg_temp.replace_as(p_user uuid, p_file uuid, p_path text, p_text text,
                                   p_version integer default null) returns text
language plpgsql as $$
declare
  v record;
begin
  perform tests.login(p_user);
  select * into v from public.replace_file(p_file, p_version, p_path, 'application/pdf',
                                           length(p_text), 'report.pdf', pg_temp.sha(p_text));
  perform tests.logout();
  return v.ordinal || case when v.reused then ' reused' else ' new' end;
end
$$;

-- Ann's file "Report" with its first content; Ed edits it, Rae reads it.
select pg_temp.stored(:'ann', 'one-report.pdf') as one_path \gset
select tests.login(:'ann');
select public.create_file(:'one_path', 'application/pdf', length('first'), 'report.pdf',
                          pg_temp.sha('first'), 'Report') as file \gset
select tests.logout();
insert into item_access (item_id, user_id, level) values (:'file', :'ed', 'editor'), (:'file', :'rae', 'reader');
select version as v1 from items where id = :'file' \gset

-- Replacing -----------------------------------------------------------------

select pg_temp.stored(:'ed', 'two-report.pdf') as two_path \gset
select pg_temp.stored(:'ed', 'dup-report.pdf') as dup_path \gset
select pg_temp.stored(:'ann', 'ann-other.pdf') as ann_path \gset
select pg_temp.stored(:'rae', 'rae-report.pdf') as rae_path \gset

select is(tests.try_as_state(:'rae', format($$select public.replace_file(%L, null, %L, 'text/plain', 3, 'r.txt', %L)$$,
                                        :'file', :'rae_path', pg_temp.sha('rae'))),
          '42501 FORBIDDEN', 'a reader cannot replace the content');
select is(tests.try_as_state(:'ed', format($$select public.replace_file(%L, null, %L, 'text/plain', 3, 'r.txt', %L)$$,
                                       :'file', :'ann_path', pg_temp.sha('ann'))),
          '42501 FORBIDDEN', 'the new content must be stored under the caller''s own folder');
select is(tests.try_as_state(:'ed', format($$select public.replace_file(%L, null, %L, 'text/plain', 3, 'r.txt', %L)$$,
                                       :'file', :'ed' || '/never-uploaded.pdf', pg_temp.sha('x'))),
          'P0002 NOT_FOUND', 'a path with nothing stored is refused');
select is(tests.try_as_state(:'ed', format($$select public.replace_file(%L, %s, %L, 'text/plain', 3, 'r.txt', %L)$$,
                                       :'file', :v1 - 1, :'two_path', pg_temp.sha('second'))),
          'P0001 STALE_VERSION', 'a stale expected version is refused');
select is(tests.try_as_state(:'ed', format($$select public.replace_file(%L, null, %L, 'text/plain', 3, 'r.txt', 'ABC')$$,
                                       :'file', :'two_path')),
          '22023 INVALID_ARGUMENT', 'a digest that is not 64 lowercase hex digits is refused');
select is(tests.try_as_state(:'ed', format($$select public.replace_file(%L, null, %L, 'text/plain', 52428801, 'r.txt', %L)$$,
                                       :'file', :'two_path', pg_temp.sha('x'))),
          '22023 INVALID_ARGUMENT', 'a content over 50 MB is refused');

select is(pg_temp.replace_as(:'ed', :'file', :'two_path', 'second', :v1), '2 new', 'new content becomes version 2');
select is((select storage_path from file_details where item_id = :'file'), :'two_path',
          'the file''s current content is the new one');
select ok((select version from items where id = :'file') > :v1, 'replacing moves the item''s version on');
select is(pg_temp.versions(:'ann', :'file'),
          array['2* live kept:1', '1 live kept:1 mine'],
          'the old version stays, kept by its uploader; the new one is kept by the editor who uploaded it');

select is(pg_temp.replace_as(:'ed', :'file', :'dup_path', 'second'), '2 reused',
          'the same bytes as the current version make no new version');
select is((select count(*)::int from file_variants where item_id = :'file'), 2, 'still two versions');
select is(tests.try_as_state(:'ed', format($$select public.replace_file(%L, null, %L, 'text/plain', 6, 'r.txt', %L)$$,
                                       :'file', :'two_path', pg_temp.sha('third'))),
          '22023 INVALID_ARGUMENT', 'a path already recorded cannot be recorded again');

-- Keeping and declining ------------------------------------------------------

select id as variant1 from file_variants where item_id = :'file' and ordinal = 1 \gset
select id as variant2 from file_variants where item_id = :'file' and ordinal = 2 \gset

select is(tests.try_as_state(:'ed', format('select public.disclaim_variant(%L, %L)', :'file', :'variant1')),
          '42501 FORBIDDEN', 'only owners decline to keep a version');
select is(tests.try_as_state(:'ann', format('select public.disclaim_variant(%L, %L)', :'file', :'variant1')), 'ok',
          'the owner declines to keep version 1');
select is(pg_temp.versions(:'ann', :'file'),
          array['2* live kept:1', '1 30d kept:0 declined:1'],
          'with nobody keeping it, version 1 counts down 30 days');
select is(tests.try_as_state(:'ed', format('select public.set_head(%L, %L)', :'file', :'variant1')),
          '22023 VARIANT_EXPIRING', 'a version counting down cannot be made current');
select is(tests.try_as_state(:'ann', format('select public.claim_variant(%L, %L)', :'file', :'variant1')), 'ok',
          'the owner keeps version 1 again');
select is(pg_temp.versions(:'ann', :'file'), array['2* live kept:1', '1 live kept:1 mine'],
          'keeping stops the countdown');
select is(tests.try_as_state(:'rae', format('select public.set_head(%L, %L)', :'file', :'variant1')),
          '42501 FORBIDDEN', 'a reader cannot choose the current version');
select is(tests.try_as_state(:'sid', format('select * from public.list_file_variants(%L)', :'file')),
          'P0002 NOT_FOUND', 'a user without access sees no versions');
select is(tests.try_as_state(:'ann', format('select public.set_head(%L, %L)', :'file', gen_random_uuid())),
          'P0002 NOT_FOUND', 'a version of no such id is refused');

-- Ed's version 2 stops being current; Ed lets it go, so it counts down.
select is(tests.try_as_state(:'ed', format('select public.set_head(%L, %L)', :'file', :'variant1')), 'ok',
          'an editor makes version 1 current again');
select is((select storage_path from file_details where item_id = :'file'), :'one_path',
          'the current content follows');
delete from file_variant_holders where variant_id = :'variant2';
select is(tests.try_as_state(:'ann', format('select public.disclaim_variant(%L, %L)', :'file', :'variant1')), 'ok',
          'declining the current version');
select is(pg_temp.versions(:'ann', :'file'), array['2 live kept:0', '1* live kept:0 declined:1'],
          'the current version never counts down, whoever declines it');
select is(tests.try_as_state(:'ann', format('select public.disclaim_variant(%L, %L)', :'file', :'variant2')), 'ok',
          'declining version 2');
select is(pg_temp.versions(:'ann', :'file'), array['2 30d kept:0 declined:1', '1* live kept:0 declined:1'],
          'version 2 counts down');

-- Bytes of an earlier live version make that one current again, kept by the caller.
select pg_temp.stored(:'ann', 'again-report.pdf') as again_path \gset
select is(pg_temp.replace_as(:'ann', :'file', :'again_path', 'second'), '2 reused',
          'replacing with version 2''s bytes reuses version 2');
select is(pg_temp.versions(:'ann', :'file'), array['2* live kept:1 mine', '1 30d kept:0 declined:1'],
          'version 2 is current and kept by the caller; version 1 counts down');

-- Scheduled removal ------------------------------------------------------------

-- A second file whose old version is long past its countdown, and one kept
-- past it (keepers win over a stale date).
select pg_temp.stored(:'ann', 'b1.txt') as b1 \gset
select pg_temp.stored(:'ann', 'b2.txt') as b2 \gset
select tests.login(:'ann');
select public.create_file(:'b1', 'text/plain', 2, 'b.txt', pg_temp.sha('b1'), null) as bfile \gset
select public.replace_file(:'bfile', null, :'b2', 'text/plain', 2, 'b.txt', pg_temp.sha('b2'));
select tests.logout();
update file_variants set expires_at = now() - interval '1 hour' where item_id = :'file' and ordinal = 1;
update file_variants set expires_at = now() - interval '1 hour' where item_id = :'bfile' and ordinal = 1;

select pg_temp.stored(:'ann', 'orphan-old.bin', '2 days') as orphan_old \gset
select pg_temp.stored(:'ann', 'orphan-new.bin', '1 hour') as orphan_new \gset
delete from app.storage_purge;

select is(app.expire_file_variants(), 1, 'one version was due and kept by nobody');
select is(pg_temp.versions(:'ann', :'file'), array['2* live kept:1 mine', '1 purged kept:0 declined:1'],
          'the expired version is listed as deleted');
select tests.login(:'ann');
select storage_path is null as no_path from public.list_file_variants(:'file') where ordinal = 1 \gset
select tests.logout();
select ok(:'no_path'::boolean, 'a deleted version has no path to fetch');
select is(pg_temp.versions(:'ann', :'bfile'), array['2* live kept:1 mine', '1 live kept:1 mine'],
          'a kept version survives a stale countdown');
select set_eq('select path from app.storage_purge', array[:'one_path', :'orphan_old'],
              'the expired content and the old unnamed object are queued; a fresh upload is not');
select is(app.expire_file_variants(), 0, 'a second run finds nothing more');
select is(tests.try_as_state(:'ann', format('select public.claim_variant(%L, %L)', :'file', :'variant1')),
          '22023 VARIANT_PURGED', 'a deleted version cannot be kept');
select ok(tests.try_as_state(:'ann', 'select app.expire_file_variants()') like '42501 %',
          'users cannot run the clean-up');

-- Attaching ------------------------------------------------------------------

select tests.item(:'ed', 'mail', 'Invoice mail') as mail \gset
select tests.item(:'ann', 'note', 'Notes') as note \gset
insert into item_access (item_id, user_id, level) values (:'mail', :'rae', 'reader');

select is(tests.try_as_state(:'rae', format('select public.attach_file(%L, %L)', :'file', :'mail')),
          '42501 FORBIDDEN', 'attaching needs the editor level on the item');
select is(tests.try_as_state(:'ann', format('select public.attach_file(%L, %L)', :'note', :'file')),
          '22023 INVALID_ARGUMENT', 'only files are attached');
select is(tests.try_as_state(:'ed', format('select public.attach_file(%L, %L)', :'file', :'mail')), 'ok',
          'an editor of the mail attaches a file they can see');
select is(tests.try_as_state(:'ed', format('select public.attach_file(%L, %L)', :'file', :'mail')), 'ok',
          'attaching twice is harmless');
select is((select count(*)::int from relations where from_id = :'file' and to_id = :'mail' and kind = 'attached_to'),
          1, 'one attachment relation');
select is(tests.try_as_state(:'rae', format('select public.detach_file(%L, %L)', :'file', :'mail')),
          '42501 FORBIDDEN', 'a reader of the mail cannot detach');
select is(tests.try_as_state(:'ed', format('select public.detach_file(%L, %L)', :'file', :'mail')), 'ok', 'detached');
select is((select count(*)::int from relations where from_id = :'file' and to_id = :'mail'), 0,
          'the relation is gone');

select * from finish();
rollback;
