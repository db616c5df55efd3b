-- Hiding (the preview of what goes along, applying, listing, taking back)
-- and giving up ownership.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('una@example.com', 'Una User') as una \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- Looks past row-level security, so that tests may name items the caller cannot see.
create function pg_temp.id_of(p_title text) returns uuid
language sql security definer as $$ select id from public.items where title = p_title $$;
grant execute on function pg_temp.id_of(text) to authenticated, anon;
create function pg_temp.link(p_from text, p_to text, p_kind text default 'belongs_to') returns void
language sql as $$
  insert into relations (from_id, to_id, kind) values (pg_temp.id_of(p_from), pg_temp.id_of(p_to), p_kind)
$$;

-- Hide preview -------------------------------------------------------------------------------------
-- A trip project with everything that can hang on it.
select tests.item(:'olga', type, title) from (values
  ('project', 'Trip'), ('note', 'Packing'), ('folder', 'Tickets'), ('file', 'Ticket.pdf'),
  ('task', 'Book hotel'), ('task', 'Buy map'), ('note', 'Hotel notes'),
  ('event', 'Flight'), ('event', 'Last year''s flight'), ('event', 'Weekly call'),
  ('place', 'Airport'), ('contact', 'Guide'), ('tag', 'travel'), ('note', 'Embedded picture'),
  ('note', 'Diary'), ('space', 'Holidays'), ('space', 'Family'), ('note', 'Already hidden'),
  ('note', 'Lonely')) v(type, title);
select tests.item(:'una', 'note', 'Una''s note in the trip');
insert into task_details (item_id, status) values
  (pg_temp.id_of('Book hotel'), 'todo'), (pg_temp.id_of('Buy map'), 'done');
insert into event_details (item_id, starts_at, ends_at, rrule) values
  (pg_temp.id_of('Flight'), now() + interval '10 days', now() + interval '10 days 3 hours', null),
  (pg_temp.id_of('Last year''s flight'), now() - interval '1 year', now() - interval '1 year' + interval '3 hours', null),
  (pg_temp.id_of('Weekly call'), now() - interval '1 year', now() - interval '1 year' + interval '1 hour', 'FREQ=WEEKLY');
select pg_temp.link(a, b, k) from (values
  ('Packing', 'Trip', 'belongs_to'), ('Tickets', 'Trip', 'belongs_to'), ('Ticket.pdf', 'Tickets', 'belongs_to'),
  ('Book hotel', 'Trip', 'belongs_to'), ('Buy map', 'Trip', 'belongs_to'),
  ('Hotel notes', 'Book hotel', 'attached_to'),
  ('Flight', 'Trip', 'belongs_to'), ('Last year''s flight', 'Trip', 'belongs_to'), ('Weekly call', 'Trip', 'belongs_to'),
  ('Airport', 'Trip', 'belongs_to'), ('Trip', 'Airport', 'located_at'), ('Guide', 'Trip', 'belongs_to'),
  ('Trip', 'travel', 'tagged'), ('Embedded picture', 'Packing', 'embedded_in'),
  ('Trip', 'Diary', 'connected_to'), ('Holidays', 'Trip', 'connected_to'), ('Trip', 'Family', 'belongs_to'),
  ('Already hidden', 'Trip', 'belongs_to'), ('Una''s note in the trip', 'Trip', 'belongs_to'),
  -- A loop back to the top must not run forever.
  ('Trip', 'Tickets', 'belongs_to')) v(a, b, k);
insert into hidden_items (user_id, item_id) values (:'olga', pg_temp.id_of('Already hidden'));

select tests.login(:'olga');
select results_eq(
  format('select title, type, default_on, locked from hide_preview(%L) order by title', pg_temp.id_of('Trip')),
  $$values ('Book hotel'::text, 'task'::text, true, true),
           ('Buy map', 'task', true, false),
           ('Diary', 'note', true, false),
           ('Embedded picture', 'note', true, false),
           ('Flight', 'event', true, true),
           ('Holidays', 'space', false, false),
           ('Hotel notes', 'note', true, true),
           ('Last year''s flight', 'event', true, false),
           ('Packing', 'note', true, false),
           ('Ticket.pdf', 'file', true, false),
           ('Tickets', 'folder', true, false),
           ('Trip', 'project', true, false),
           ('Weekly call', 'event', true, true)$$,
  'the bundle: contents at any depth, attachments and embeds, connected items (a connected space not proposed); '
  || 'open tasks, coming or recurring events and what they hold are locked; places, people, tags, '
  || 'containers above, hidden and invisible items stay out');
select is((select title from hide_preview(pg_temp.id_of('Trip')) limit 1), 'Trip', 'the item itself comes first');
select results_eq(
  format('select title, default_on, locked from hide_preview(%L)', pg_temp.id_of('Lonely')),
  $$values ('Lonely'::text, true, false)$$,
  'an item with nothing connected previews as itself alone, proposed');
select results_eq(
  format('select title, locked from hide_preview(%L)', pg_temp.id_of('Book hotel')),
  $$values ('Book hotel'::text, true), ('Hotel notes', true)$$,
  'an open task is locked even as the item being hidden');
select tests.logout();

-- Hiding and taking back -------------------------------------------------------------------------------
insert into item_access (item_id, user_id, level) values
  (pg_temp.id_of('Packing'), :'rita', 'reader'), (pg_temp.id_of('Diary'), :'rita', 'reader');

select tests.login(:'olga');
select lives_ok(format('select hide_apply(array[%L, %L]::uuid[])', pg_temp.id_of('Packing'), pg_temp.id_of('Diary')),
  'Olga hides two notes');
select lives_ok(format('select hide_apply(array[%L]::uuid[])', pg_temp.id_of('Packing')), 'hiding again is no error');
select results_eq('select title from list_my_hidden() order by title',
  $$values ('Already hidden'::text), ('Diary'), ('Packing')$$, 'list_my_hidden lists them');
select ok((select hidden_at is not null and type = 'note' from list_my_hidden() where title = 'Packing'),
  'hidden rows carry the type and the time of hiding');
select ok(not exists (select 1 from list_my_notes(null, false) where title in ('Packing', 'Diary')),
  'hidden notes drop out of the notes section');
select ok((select count(*) = 2 from list_my_notes(null, true) where title in ('Packing', 'Diary')),
  'and are listed with p_show_all');
select ok(exists (select 1 from get_item(pg_temp.id_of('Packing'))), 'a hidden item is still readable directly');
select throws_ok(format('select hide_apply(array[%L, %L]::uuid[])', pg_temp.id_of('Lonely'), pg_temp.id_of('Una''s note in the trip')),
  'P0002', null, 'hiding an item the caller cannot see is refused as not found');
select ok(not exists (select 1 from list_my_hidden() where title = 'Lonely'), 'and the refused call hid nothing');
select lives_ok('select hide_apply(array[]::uuid[])', 'hiding nothing is no error');
select tests.logout();

select tests.login(:'rita');
select results_eq('select title from list_my_notes(null, false) order by title',
  $$values ('Diary'::text), ('Packing')$$, 'hiding is personal: Rita still sees both notes');
select lives_ok(format('select hide_apply(array[%L]::uuid[])', pg_temp.id_of('Diary')), 'Rita hides the diary');
select tests.logout();

select tests.login(:'olga');
select lives_ok(format('select unhide(%L)', pg_temp.id_of('Packing')), 'Olga unhides the packing note');
select lives_ok(format('select unhide(%L)', pg_temp.id_of('Packing')), 'unhiding again is no error');
select ok(exists (select 1 from list_my_notes(null, false) where title = 'Packing'), 'it is back in the notes section');
select results_eq('select title from list_my_hidden() order by title',
  $$values ('Already hidden'::text), ('Diary')$$, 'and no longer hidden');
select tests.logout();

-- Losing access takes the item out of the hidden list too.
delete from item_access where item_id = pg_temp.id_of('Diary') and user_id = :'rita';
select tests.login(:'rita');
select is_empty('select * from list_my_hidden()', 'a hidden item the user can no longer see is not listed');
select tests.logout();

-- Giving up ownership ------------------------------------------------------------------------------------
select tests.item(:'olga', 'note', 'Sole') as sole \gset
select tests.item(:'olga', 'note', 'Shared ownership') as coowned \gset
insert into item_access (item_id, user_id, level) values
  (:'sole', :'rita', 'reader'), (:'sole', :'una', 'editor'),
  (:'coowned', :'una', 'owner'), (:'coowned', :'rita', 'reader');

create temp table renounce_refusals (who text, expected text);
insert into renounce_refusals values ('una', '42501'), ('rita', '42501'), ('sam', 'P0002');
grant select on renounce_refusals to authenticated;
create function pg_temp.try_renounce(p_user uuid, p_item uuid) returns text
language plpgsql as $$
begin
  perform tests.login(p_user);
  begin
    perform public.renounce_owner(p_item);
    perform tests.logout();
    return 'ok';
  exception when others then
    perform tests.logout();
    return sqlstate;
  end;
end
$$;
select results_eq(
  format($$select who, pg_temp.try_renounce(case who when 'una' then %L when 'rita' then %L else %L end::uuid, %L)
             from renounce_refusals order by who$$, :'una', :'rita', :'sam', :'sole'),
  'select who, expected from renounce_refusals order by who',
  'only an owner can give up ownership: an editor or reader is forbidden, a stranger gets not-found');

select tests.login(:'olga');
select lives_ok(format('select renounce_owner(%L)', :'sole'), 'the sole owner gives the note up');
select is_empty(format('select * from get_item(%L)', :'sole'), 'the note is gone for her');
select throws_ok(format('select renounce_owner(%L)', :'sole'), 'P0002', null, 'giving it up twice finds nothing');
select tests.logout();
select ok((select trashed_at is not null from items where id = :'sole'), 'with no owner left the item is in the trash');
select ok((select renounced_at is not null from item_access where item_id = :'sole' and user_id = :'olga'),
  'the owner''s row is kept, marked renounced');
select tests.login(:'rita');
select is_empty(format('select * from get_item(%L)', :'sole'), 'a trashed item grants nothing to its readers');
select ok(not exists (select 1 from list_my_notes(null, true) where id = :'sole'), 'nor lists it, even with p_show_all');
select tests.logout();

select tests.login(:'olga');
select lives_ok(format('select renounce_owner(%L)', :'coowned'), 'one co-owner gives the note up');
select is_empty(format('select * from get_item(%L)', :'coowned'), 'she no longer sees it');
select tests.logout();
select ok((select trashed_at is null from items where id = :'coowned'), 'with another owner left it is not trashed');
select tests.login(:'una');
select results_eq(format('select level from my_levels(array[%L]::uuid[])', :'coowned'), $$values ('owner'::text)$$,
  'the other co-owner keeps it');
select tests.logout();
select tests.login(:'rita');
select isnt_empty(format('select * from get_item(%L)', :'coowned'), 'its readers still read it');
select tests.logout();
select tests.login(:'una');
select lives_ok(format('select renounce_owner(%L)', :'coowned'), 'the last co-owner gives it up as well');
select tests.logout();
select ok((select trashed_at is not null from items where id = :'coowned'), 'now it is in the trash');

-- Strangers, unapproved and anonymous callers ----------------------------------------------------------------
select tests.login(:'sam');
select throws_ok(format('select * from hide_preview(%L)', pg_temp.id_of('Trip')), 'P0002', null,
  'a stranger cannot preview hiding a foreign item');
select is_empty('select * from list_my_hidden()', 'a stranger has nothing hidden');
select tests.logout();

create temp table calls as select unnest(array[
  format('select * from hide_preview(%L)', pg_temp.id_of('Lonely')),
  format('select hide_apply(array[%L]::uuid[])', pg_temp.id_of('Lonely')),
  format('select unhide(%L)', pg_temp.id_of('Lonely')),
  'select * from list_my_hidden()',
  format('select renounce_owner(%L)', pg_temp.id_of('Lonely'))]) as call;
grant select on calls to authenticated, anon;
insert into item_access (item_id, user_id, level) values (pg_temp.id_of('Lonely'), :'waiting', 'owner');
select tests.login(:'waiting');
select throws_like(call, '%NOT_APPROVED%', format('unapproved: %s', split_part(call, '(', 1))) from calls;
select tests.logout();
select tests.login_anon();
select throws_ok(call, '42501', null, format('anon: %s', split_part(call, '(', 1))) from calls;
select tests.logout();

select results_eq(
  $$select p.proname::text collate "default", array_to_string(p.proargnames[1:p.pronargs], ',') collate "default"
      from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and p.proname in ('hide_preview', 'hide_apply', 'unhide', 'renounce_owner')
     order by 1$$,
  $$values ('hide_apply', 'p_ids'), ('hide_preview', 'p_item'), ('renounce_owner', 'p_scope'), ('unhide', 'p_id')$$,
  'hiding and trash procedures take the parameters the client sends');

select * from finish();
rollback;
