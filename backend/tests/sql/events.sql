-- Events: creation and updates with their checks (nothing is saved when one
-- fails), exceptions of single occurrences, the split of a series, attendees,
-- attached notes and the event columns of the section read; who may do what.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset

-- 'ok' or the refusal's message, run as the user.
create function pg_temp.try_as(p_user uuid, p_sql text) returns text
language plpgsql as $$
begin
  perform tests.login(p_user);
  begin
    execute p_sql;
    perform tests.logout();
    return 'ok';
  exception when others then
    perform tests.logout();
    return sqlerrm;
  end;
end
$$;

-- Creation and its checks -------------------------------------------------------------------

select tests.login(:'olga');
select create_event('Standup', '2026-03-02 09:00+01', '2026-03-02 09:30+01', ' Room 4 ', false,
                    'FREQ=WEEKLY;INTERVAL=1', 'Europe/Madrid') as ev \gset
select tests.logout();

select is((select row(starts_at, ends_at, location_text, is_all_day, timezone, rrule)::text
             from event_details where item_id = :'ev'),
          row('2026-03-02 08:00+00'::timestamptz, '2026-03-02 08:30+00'::timestamptz, 'Room 4', false,
              'Europe/Madrid', 'FREQ=WEEKLY;INTERVAL=1')::text,
          'create_event stores the details, the location trimmed');

create temp table bad_input (label text, call text, message text);
insert into bad_input values
  ('end before start', $$select create_event('x', '2026-01-02 10:00Z', '2026-01-02 09:00Z', null, false, null, null)$$,
   'INVALID_TIME_RANGE%'),
  ('no start', $$select create_event('x', null, null, null, false, null, null)$$, 'INVALID_ARGUMENT%'),
  ('unknown zone', $$select create_event('x', now(), null, null, false, null, 'Mars/Olympus')$$, 'INVALID_TIMEZONE%'),
  ('rule without FREQ', $$select create_event('x', now(), null, null, false, 'INTERVAL=2', null)$$, 'INVALID_RRULE%FREQ%'),
  ('unknown frequency', $$select create_event('x', now(), null, null, false, 'FREQ=SOMETIMES', null)$$, 'INVALID_RRULE%'),
  ('not name=value', $$select create_event('x', now(), null, null, false, 'FREQ=DAILY;garbage', null)$$, 'INVALID_RRULE%'),
  ('zero interval', $$select create_event('x', now(), null, null, false, 'FREQ=DAILY;INTERVAL=0', null)$$, 'INVALID_RRULE%'),
  ('count and until', $$select create_event('x', now(), null, null, false, 'FREQ=DAILY;COUNT=2;UNTIL=20300101', null)$$,
   'INVALID_RRULE%'),
  ('bad until', $$select create_event('x', now(), null, null, false, 'FREQ=DAILY;UNTIL=20301399T000000Z', null)$$,
   'INVALID_RRULE%'),
  ('bad byday', $$select create_event('x', now(), null, null, false, 'FREQ=WEEKLY;BYDAY=MO,XX', null)$$, 'INVALID_RRULE%'),
  ('part twice', $$select create_event('x', now(), null, null, false, 'FREQ=DAILY;FREQ=WEEKLY', null)$$, 'INVALID_RRULE%');

select ok(pg_temp.try_as(:'olga', call) like message, 'refused: ' || label || ' (' || pg_temp.try_as(:'olga', call) || ')')
  from bad_input;
select is((select count(*)::int from items where type = 'event'), 1, 'no refused event was saved');

select is(pg_temp.try_as(:'olga', $$select create_event('ok', now(), null, null, false,
            'FREQ=MONTHLY;BYMONTHDAY=31;COUNT=5;WKST=MO', null)$$), 'ok', 'a rule with several known parts is taken');
delete from items where title = 'ok';

-- Updates -----------------------------------------------------------------------------------

select is(pg_temp.try_as(:'olga', format(
  $$select update_event(%L, 1, null, null, '2026-03-02 07:00Z', null, null, null, null, null, null)$$, :'ev')),
  'INVALID_TIME_RANGE: the end is before the start', 'an update whose end falls before the start is refused');
select is(pg_temp.try_as(:'olga', format(
  $$select update_event(%L, 1, null, null, null, null, 'Nowhere/Else', null, null, null, null)$$, :'ev')),
  'INVALID_TIMEZONE: unknown time zone "Nowhere/Else"', 'an unknown zone is refused');
select is(pg_temp.try_as(:'olga', format(
  $$select update_event(%L, 1, 'New name', null, null, null, null, null, 'FREQ=WEEKLY;BYDAY=XX', null, null)$$, :'ev')),
  'INVALID_RRULE: BYDAY lists weekdays such as MO,WE or 1MO', 'a malformed rule is refused');
select is((select row(i.title, i.version, e.rrule)::text from items i join event_details e on e.item_id = i.id
            where i.id = :'ev'), row('Standup', 1, 'FREQ=WEEKLY;INTERVAL=1')::text,
          'refused updates change neither the item nor the details');

select is(pg_temp.try_as(:'olga', format(
  $$select update_event(%L, 7, 'x', null, null, null, null, null, null, null, null)$$, :'ev')) like 'STALE_VERSION%',
  true, 'an update against an old version is refused');
select tests.login(:'olga');
select is(update_event(:'ev', 1, 'Weekly standup', null, null, null, null, null, null, null, array['location_text']), 2,
          'an update answers the new version');
select tests.logout();
select is((select row(i.title, e.location_text, e.rrule, e.timezone)::text from items i
             join event_details e on e.item_id = i.id where i.id = :'ev'),
          row('Weekly standup', null, 'FREQ=WEEKLY;INTERVAL=1', 'Europe/Madrid')::text,
          'null leaves fields as they are; p_clear empties the location');

-- Sharing for the rights checks below: Rita reads, Sam sees nothing.
insert into item_access (item_id, user_id, level, granted_by) values (:'ev', :'rita', 'reader', :'olga');

create temp table refused_writes (who uuid, call text, message text);
insert into refused_writes values
  (:'rita', format($$select update_event(%L, null, 'x', null, null, null, null, null, null, null, null)$$, :'ev'),
   'FORBIDDEN%'),
  (:'rita', format($$select cancel_event_instance(%L, null, '2026-03-09 08:00Z')$$, :'ev'), 'FORBIDDEN%'),
  (:'sam', format($$select cancel_event_instance(%L, null, '2026-03-09 08:00Z')$$, :'ev'), 'NOT_FOUND%'),
  (:'sam', format($$select * from list_event_exceptions(array[%L]::uuid[])$$, :'ev'), 'ok'),
  (:'olga', format($$select cancel_event_instance(%L, null, '2026-03-01 08:00Z')$$, :'ev'), 'INVALID_ARGUMENT%'),
  (:'rita', format($$select split_event_series(%L, null, '2026-03-16 08:00Z', 'FREQ=WEEKLY;UNTIL=20260316T085959Z',
                    'FREQ=WEEKLY', null, null, null, null)$$, :'ev'), 'FORBIDDEN%');
select ok(pg_temp.try_as(who, call) like message, call || ' → ' || pg_temp.try_as(who, call)) from refused_writes;

-- Exceptions --------------------------------------------------------------------------------

select tests.login(:'olga');
select cancel_event_instance(:'ev', null, '2026-03-09 08:00Z');
select set_event_instance(:'ev', null, '2026-03-16 08:00Z', '2026-03-17 10:00Z', '2026-03-17 11:00Z', 'Moved', null, null);
select cancel_event_instance(:'ev', null, '2026-03-23 08:00Z');
select restore_event_instance(:'ev', null, '2026-03-23 08:00Z');
select tests.logout();

select tests.login(:'olga');
select results_eq(format($$select original_start, cancelled, starts_at, title from list_event_exceptions(array[%L]::uuid[])$$,
                         :'ev'),
  $$values ('2026-03-09 08:00Z'::timestamptz, true, null::timestamptz, null::text),
           ('2026-03-16 08:00Z', false, '2026-03-17 10:00Z', 'Moved')$$,
  'a cancel, a move, and a restore that leaves nothing behind');
select tests.logout();
select is((select version from items where id = :'ev'), 2, 'occurrence changes do not bump the series version');

select tests.login(:'rita');
select is((select count(*)::int from list_event_exceptions(array[:'ev']::uuid[])), 2, 'a reader sees the exceptions');
select tests.logout();
select tests.login(:'sam');
select is((select count(*)::int from list_event_exceptions(array[:'ev']::uuid[])), 0, 'a stranger sees none');
select is((select count(*)::int from event_exceptions), 0, 'nor through the table');
select tests.logout();

select tests.login(:'olga');
select set_event_instance(:'ev', null, '2026-03-16 08:00Z', null, null, null, null, array['title', 'ends_at']);
select tests.logout();
select is((select row(starts_at, ends_at, title)::text from event_exceptions where original_start = '2026-03-16 08:00Z'),
          row('2026-03-17 10:00Z'::timestamptz, null::timestamptz, null::text)::text,
          'p_clear removes single overrides and keeps the rest');
select is(pg_temp.try_as(:'olga', format(
  $$select set_event_instance(%L, null, '2026-03-30 08:00Z', '2026-03-30 10:00Z', '2026-03-30 09:00Z', null, null, null)$$,
  :'ev')), 'INVALID_TIME_RANGE: the end is before the start', 'a moved occurrence cannot end before it starts');

-- Links: a contact attends, a note is attached, the project holds the event --------------------

select tests.login(:'olga');
select create_item('contact', 'Ann') as ann \gset
select create_item('note', 'Agenda') as note \gset
select create_item('project', 'Launch') as project \gset
select add_attendee(:'ev', :'ann');
select attach_note(:'note', :'ev');
select add_belongs_to(:'ev', :'project');
select is(pg_temp.try_as(:'olga', format('select add_attendee(%L, %L)', :'ann', :'ev')),
          'INVALID_ARGUMENT: this links a event with a contact', 'add_attendee takes the event first');
select is(pg_temp.try_as(:'olga', format('select attach_note(%L, %L)', :'ann', :'ev')),
          'INVALID_ARGUMENT: only a note is attached this way', 'attach_note attaches notes only');
select tests.logout();
select results_eq(format($$select from_id, to_id, kind from relations where %L in (from_id, to_id) order by kind$$, :'ev'),
  format($$values (%L::uuid, %L::uuid, 'attached_to'::text), (%L, %L, 'attending'), (%L, %L, 'belongs_to')$$,
         :'note', :'ev', :'ev', :'ann', :'ev', :'project'),
  'attendee, attached note and project are relations of the event');

-- Split ---------------------------------------------------------------------------------------

select tests.login(:'olga');
select split_event_series(:'ev', null, '2026-03-16 08:00Z', 'FREQ=WEEKLY;INTERVAL=1;UNTIL=20260316T085959Z',
                          'FREQ=WEEKLY;INTERVAL=1', '2026-03-16 09:00Z', '2026-03-16 09:30Z', 'Later standup', null)
  as ev2 \gset
select is(pg_temp.try_as(:'olga', format($$select split_event_series(%L, null, '2026-03-02 08:00Z', 'FREQ=WEEKLY',
            'FREQ=WEEKLY', null, null, null, null)$$, :'ev')),
          'INVALID_ARGUMENT: a series is split after its first occurrence', 'no split on the first occurrence');
select tests.logout();

select is((select rrule from event_details where item_id = :'ev'), 'FREQ=WEEKLY;INTERVAL=1;UNTIL=20260316T085959Z',
          'the old series ends before the split');
select is((select row(i.title, e.starts_at, e.timezone, e.rrule)::text from items i
             join event_details e on e.item_id = i.id where i.id = :'ev2'),
          row('Later standup', '2026-03-16 09:00Z'::timestamptz, 'Europe/Madrid', 'FREQ=WEEKLY;INTERVAL=1')::text,
          'the new series starts at the split with the old zone');
select results_eq(format($$select item_id, original_start from event_exceptions
                            where item_id in (%L, %L) order by original_start$$, :'ev', :'ev2'),
  format($$values (%L::uuid, '2026-03-09 08:00Z'::timestamptz)$$, :'ev'),
  'earlier exceptions stay with the old series; the one at the split is gone');
select results_eq(format($$select to_id, kind from relations where from_id = %L
                           union all select from_id, kind from relations where to_id = %L order by 2$$, :'ev2', :'ev2'),
  format($$values (%L::uuid, 'attached_to'::text), (%L, 'attending'), (%L, 'belongs_to')$$, :'note', :'ann', :'project'),
  'the new series has the attendees, notes and project of the old');
select is((select level from item_access where item_id = :'ev2' and user_id = :'rita'), 'reader',
          'and is shared with the same people');

-- Section read -------------------------------------------------------------------------------

select tests.login(:'olga');
select results_eq($$select title, starts_at, timezone, rrule from list_my_events(false) order by title$$,
  $$values ('Later standup'::text, '2026-03-16 09:00Z'::timestamptz, 'Europe/Madrid'::text, 'FREQ=WEEKLY;INTERVAL=1'::text),
           ('Weekly standup', '2026-03-02 08:00Z', 'Europe/Madrid', 'FREQ=WEEKLY;INTERVAL=1;UNTIL=20260316T085959Z')$$,
  'list_my_events carries the details');
select is((select count(*)::int from list_my_events(false, :'project')), 2, 'both series are in the project');
select update_event(:'ev', null, null, null, null, null, null, null, '', null, null);
select tests.logout();
select is((select row(rrule, (select count(*) from event_exceptions x where x.item_id = :'ev'))::text
             from event_details where item_id = :'ev'), row(null::text, 0)::text,
          'an empty rule makes a single event and drops its exceptions');

select * from finish();
rollback;
