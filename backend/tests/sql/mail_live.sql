-- New mail reaches the open mail section through the change stream: the
-- envelope table is published (the items table is not), capturing a mail
-- queues its envelope row, and only those who may read the mail are told.
begin;
select * from no_plan();

select tests.create_user('owner@example.com', 'Olive Owner') as owner \gset
select tests.create_user('other@example.com', 'Otto Other') as other \gset
insert into public.user_inbound_address (user_id, email, verified_at) values (:'owner', 'olive@example.org', now());

select results_eq(
  $$select t, exists (select 1 from pg_publication_tables p
                       where p.pubname = 'supabase_realtime' and p.schemaname = 'public' and p.tablename = t)
      from (values ('mail_details'), ('items'), ('relations')) v(t)$$,
  $$values ('mail_details'::text, true), ('items', false), ('relations', false)$$,
  'the envelope is published, the item and its links are not');

select realtime_local.sync_triggers();
delete from realtime_local.changes;
select app.capture_mail(:'owner',
  jsonb_build_object('from_addr', 'olive@example.org', 'to', jsonb_build_array('capture@kelvoria.local'),
                     'sent_at', 1797328800, 'message_id', 'live-1@example.org'),
  'Arrives live', '<p>hi</p>', '[]') as mail \gset

select results_eq(
  $$select op, record ->> 'item_id' from realtime_local.changes
     where rel = 'public.mail_details'::regclass$$,
  format($$values ('INSERT'::text, %L::text)$$, :'mail'),
  'capturing a mail queues one insert of its envelope');
select is((select count(*) from realtime_local.changes where rel = 'public.items'::regclass), 0::bigint,
  'the item row itself is not queued');

-- Each reader is asked under their own claims, as the gateway does it.
create function pg_temp.reader(p_user uuid) returns jsonb language sql as $$
  select case when p_user is null then jsonb_build_object('role', 'anon', 'claims', '{"role":"anon"}', 'sub', null)
         else jsonb_build_object('role', 'authenticated',
                                 'claims', json_build_object('sub', p_user, 'role', 'authenticated')::text,
                                 'sub', p_user) end
$$;
select is(
  (select d.visible
     from realtime_local.changes c,
          realtime_local.deliverable(c.rel, c.op, c.record,
                                     jsonb_build_array(pg_temp.reader(:'owner'), pg_temp.reader(:'other'),
                                                       pg_temp.reader(null)),
                                     '[]') d
    where c.rel = 'public.mail_details'::regclass),
  array[true, false, false],
  'the owner hears of the new mail; another user and an anonymous visitor do not');

select * from finish();
rollback;
