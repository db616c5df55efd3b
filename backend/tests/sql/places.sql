-- Places: creation with its detail row, the versioned detail update with its
-- range checks, and the located_at links with the levels and types they need.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('una@example.com', 'Una User') as una \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- Creating ------------------------------------------------------------------------------------------
select tests.login(:'olga');
select create_place('  ') as blank \gset
select create_place('Harbour café') as place \gset
select tests.logout();
select results_eq(
  format($$select i.type, i.title, i.version, d.lat is null and d.category is null
             from items i join place_details d on d.item_id = i.id where i.id in (%L, %L) order by i.title$$,
         :'blank', :'place'),
  $$values ('place'::text, '(untitled)'::text, 1, true), ('place', 'Harbour café', 1, true)$$,
  'a new place is owned, titled (untitled) when blank, and has an empty detail row');

select tests.login(:'waiting');
select throws_ok($$select create_place('No')$$, '42501', null, 'an account not yet approved creates no place');
select tests.logout();

-- Updating --------------------------------------------------------------------------------------------
select tests.login(:'olga');
select is(update_place(:'place', 1, null, 41.7191, 2.9329, 'Carrer Sot de Ses Pomeres 9', 'es',
                       'Tossa de Mar', 'Catalonia', '17320', 'restaurant'), 2,
  'a full detail write answers the next version');
select is(update_place(:'place', 2, 'Harbour', null, null, null, null, null, null, null, null), 3,
  'a title-only write leaves every detail');
select tests.logout();
select results_eq(
  format($$select i.title, d.lat, d.lng, d.address, d.country_code, d.city, d.region, d.postal, d.category
             from items i join place_details d on d.item_id = i.id where i.id = %L$$, :'place'),
  $$values ('Harbour'::text, 41.7191::float8, 2.9329::float8, 'Carrer Sot de Ses Pomeres 9'::text, 'ES'::text,
            'Tossa de Mar'::text, 'Catalonia'::text, '17320'::text, 'restaurant'::text)$$,
  'stored as sent, the country code in upper case, nulls left alone');

select tests.login(:'olga');
select is(update_place(:'place', 3, null, null, null, '', null, ' ', '', '', null), 4, 'emptied texts are sent as empty texts');
select tests.logout();
select results_eq(
  format($$select d.address, d.city, d.region, d.postal, d.lat, d.country_code from place_details d where d.item_id = %L$$,
         :'place'),
  $$values (null::text, null::text, null::text, null::text, 41.7191::float8, 'ES'::text)$$,
  'an empty text empties its field; the point and the code stay');

-- Every refused write leaves the place exactly as it was.
create temp table bad_writes (label text, call text, expected text);
insert into bad_writes values
  ('latitude above 90', 'update_place(%L, 4, null, 90.5, 10, null, null, null, null, null, null)', '22023'),
  ('latitude below -90', 'update_place(%L, 4, null, -91, 10, null, null, null, null, null, null)', '22023'),
  ('longitude above 180', 'update_place(%L, 4, null, 10, 180.01, null, null, null, null, null, null)', '22023'),
  ('longitude below -180', 'update_place(%L, 4, null, 10, -200, null, null, null, null, null, null)', '22023'),
  ('latitude not a number', 'update_place(%L, 4, null, ''NaN'', 10, null, null, null, null, null, null)', '22023'),
  ('latitude without longitude', 'update_place(%L, 4, null, 10, null, null, null, null, null, null, null)', '22023'),
  ('a three-letter country code', 'update_place(%L, 4, null, null, null, null, ''ESP'', null, null, null, null)', '22023'),
  ('a stale version', 'update_place(%L, 3, ''Late'', null, null, null, null, null, null, null, null)', 'P0001');

create function pg_temp.try_write(p_call text, p_place uuid, p_user uuid) returns text
language plpgsql as $$
declare
  v_result text;
begin
  perform tests.login(p_user);
  begin
    execute 'select ' || format(p_call, p_place);
    v_result := 'ok';
  exception when others then
    v_result := sqlstate;
  end;
  perform tests.logout();
  return v_result;
end
$$;

select results_eq(
  format($$select label, pg_temp.try_write(call, %L, %L) from bad_writes order by label$$, :'place', :'olga'),
  'select label, expected from bad_writes order by label',
  'out-of-range or half coordinates, a bad code and a stale version are refused');
select tests.login(:'olga');
select throws_like(format($$select update_place(%L, 4, null, 95, 10, null, null, null, null, null, null)$$, :'place'),
  '%latitude must be between -90 and 90%', 'the refusal says which range');
select tests.logout();
select results_eq(
  format($$select i.version, i.title, d.lat, d.lng, d.country_code from items i join place_details d on d.item_id = i.id
            where i.id = %L$$, :'place'),
  $$values (4, 'Harbour'::text, 41.7191::float8, 2.9329::float8, 'ES'::text)$$,
  'nothing of a refused write was kept');

select tests.login(:'olga');
select is(update_place(:'place', 4, null, -90, 180, null, null, null, null, null, null), 5, 'the range ends are allowed');
select tests.logout();

-- Levels for updating: Una holds each level in turn on a place of Olga's.
create temp table update_levels (level text, expected text);
insert into update_levels values (null, 'P0002'), ('reader', '42501'), ('commenter', '42501'), ('editor', 'ok');
create function pg_temp.try_update(p_level text, p_owner uuid, p_user uuid) returns text
language plpgsql as $$
declare
  v_place uuid := tests.item(p_owner, 'place', 'Shared spot');
begin
  insert into public.place_details (item_id) values (v_place);
  if p_level is not null then
    insert into public.item_access (item_id, user_id, level) values (v_place, p_user, p_level);
  end if;
  return pg_temp.try_write('update_place(%L, null, null, 1, 2, null, null, null, null, null, ''park'')',
                           v_place, p_user);
end
$$;
select results_eq(
  format($$select level, pg_temp.try_update(level, %L, %L) from update_levels order by 1$$, :'olga', :'una'),
  'select level, expected from update_levels order by 1',
  'updating needs the editor level (no access: not found)');

select tests.login(:'olga');
select create_item('note', 'A note') as note \gset
select throws_ok(format($$select update_place(%L, null, 'x', null, null, null, null, null, null, null, null)$$, :'note'),
  '22023', null, 'a note is not updated as a place');
select tests.logout();

-- Linking -----------------------------------------------------------------------------------------------
create temp table located as
  select t, tests.item(:'olga', t, 'of type ' || t) as id
    from unnest(array['task', 'project', 'space', 'event', 'contact', 'note', 'file', 'place', 'list']) t;
grant select on located to authenticated;
create function pg_temp.try_link(p_item uuid, p_place uuid) returns text
language plpgsql as $$
begin
  perform public.link_place(p_item, p_place);
  return 'ok';
exception when others then
  return sqlstate;
end
$$;

select tests.login(:'olga');
select results_eq(
  format($$select t, pg_temp.try_link(id, %L) from located order by t$$, :'place'),
  $$select t, case when t in ('task', 'project', 'space', 'event', 'contact') then 'ok' else '22023' end
      from located order by t$$,
  'tasks, projects, spaces, events and contacts are located at places; other types are refused');
select throws_ok(format('select link_place(%L, %L)', (select id from located where t = 'task'), :'note'), '22023', null,
  'an item is located at a place, not at a note');
select lives_ok(format('select link_place(%L, %L)', (select id from located where t = 'event'), :'place'),
  'linking twice is no error');
select results_eq(
  format($$select t.title, t.rel_kind, t.rel_dir from list_my_places_tree(%L, false) t$$,
         (select id from located where t = 'event')),
  $$values ('Harbour'::text, 'located_at'::text, 'in'::text)$$,
  'the event''s places panel lists the place once');
select results_eq(
  format($$select title from list_my_events(false, %L) order by title$$, :'place'),
  $$values ('of type event'::text)$$,
  'and the place''s events panel lists the event');
select lives_ok(format('select unlink_place(%L, %L)', (select id from located where t = 'event'), :'place'), 'unlinking');
select lives_ok(format('select unlink_place(%L, %L)', (select id from located where t = 'event'), :'place'),
  'unlinking what is not linked is no error');
select tests.logout();
select is((select count(*)::int from relations where kind = 'located_at' and to_id = :'place'
             and from_id = (select id from located where t = 'event')), 0, 'the link is gone');
select results_eq(
  format($$select opcode from activity_log where item_id = %L and opcode like 'place.%%' order by id$$,
         (select id from located where t = 'event')),
  $$values ('place.linked'::text), ('place.unlinked')$$,
  'linking and unlinking are logged once each on the item');

-- Levels for linking: Una holds x on a task of Olga's and y on a place of Olga's.
create temp table link_levels (call text, x text, y text, expected text);
insert into link_levels values
  ('link_place', 'editor', 'reader', 'ok'),
  ('link_place', 'reader', 'owner', '42501'),
  ('link_place', null, 'owner', 'P0002'),
  ('link_place', 'owner', null, 'P0002'),
  ('unlink_place', 'editor', 'reader', 'ok'),
  ('unlink_place', 'commenter', 'owner', '42501'),
  ('unlink_place', 'owner', null, 'P0002');
create function pg_temp.try_link_levels(p_call text, p_x text, p_y text, p_owner uuid, p_user uuid) returns text
language plpgsql as $$
declare
  v_task uuid := tests.item(p_owner, 'task', 'x');
  v_place uuid := tests.item(p_owner, 'place', 'y');
  v_result text;
begin
  if p_x is not null then
    insert into public.item_access (item_id, user_id, level) values (v_task, p_user, p_x);
  end if;
  if p_y is not null then
    insert into public.item_access (item_id, user_id, level) values (v_place, p_user, p_y);
  end if;
  perform tests.login(p_user);
  begin
    execute format('select public.%s(%L, %L)', p_call, v_task, v_place);
    v_result := 'ok';
  exception when others then
    v_result := sqlstate;
  end;
  perform tests.logout();
  return v_result;
end
$$;
select results_eq(
  format($$select call, x, y, pg_temp.try_link_levels(call, x, y, %L, %L) from link_levels order by 1, 2, 3$$,
         :'olga', :'una'),
  'select call, x, y, expected from link_levels order by 1, 2, 3',
  'where an item is needs the editor level on the item and sight of the place');

select * from finish();
rollback;
