-- Mail capture: confirming sender addresses by token, who the intake may
-- file mail for, the mail item with its envelope and attachments, the
-- Message-ID repeat, and that clients reach none of the gateway's procedures.
begin;
select * from no_plan();

select tests.create_user('alice@example.com', 'Alice Smith') as alice \gset
select tests.create_user('bob@example.com', 'Bobby Brown') as bob \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

create function pg_temp.attempt(p_user uuid, p_sql text) returns text
language plpgsql as $$
declare
  v_result text := 'ok';
begin
  if p_user is not null then perform tests.login(p_user); end if;
  begin
    execute p_sql;
  exception when others then
    v_result := split_part(sqlerrm, ':', 1) || ' ' || sqlstate;
  end;
  perform tests.logout();
  return v_result;
end
$$;

-- Addresses as the profile page adds them.
select tests.login(:'alice');
select add_inbound_address('Alice@Example.org');
select add_inbound_address('second@example.org');
select tests.logout();
select tests.login(:'bob');
select add_inbound_address('bob@example.net');
select tests.logout();
insert into public.user_inbound_address (user_id, email) values (:'waiting', 'will@example.net');

-- Confirmation mails: each new address once, with a token kept only as its digest.
create temp table sent as select * from app.take_inbound_confirmations(10);
select results_eq('select email from sent order by email',
  $$values ('Alice@Example.org'::text), ('bob@example.net'), ('second@example.org'), ('will@example.net')$$,
  'every unverified address gets one confirmation mail');
select is_empty('select * from app.take_inbound_confirmations(10)', 'none is handed out twice');
select is((select count(*) from app.inbound_confirmations c join sent s
            on c.token_sha256 = s.token or c.token_sha256 is null), 0::bigint,
  'the tokens themselves are not stored');
select token as alice_token from sent where email = 'Alice@Example.org' \gset
select token as second_token from sent where email = 'second@example.org' \gset
select token as bob_token from sent where email = 'bob@example.net' \gset
select token as will_token from sent where email = 'will@example.net' \gset

select is(app.inbound_confirmation_email(:'alice_token'), 'Alice@Example.org', 'a token names its address');
select is(app.inbound_confirmation_email('nonsense'), null, 'an unknown token names nothing');
select is(app.confirm_inbound_address(:'alice_token'), 'Alice@Example.org', 'the token confirms its address');
select isnt((select verified_at from user_inbound_address where email = 'Alice@Example.org'), null,
  'the address is verified');
select is(pg_temp.attempt(null, format('select app.confirm_inbound_address(%L)', :'alice_token')),
  'INVALID_TOKEN 22023', 'a token confirms once');
update app.inbound_confirmations set sent_at = now() - interval '8 days'
 where token_sha256 = encode(sha256(convert_to(:'second_token', 'UTF8')), 'hex');
select is(pg_temp.attempt(null, format('select app.confirm_inbound_address(%L)', :'second_token')),
  'INVALID_TOKEN 22023', 'an expired token confirms nothing');
select is((select verified_at from user_inbound_address where email = 'second@example.org'), null,
  'the address of an expired token stays unverified');
select app.confirm_inbound_address(:'will_token');

-- Who the intake may file for.
select results_eq(
  $$select e, (select row(user_id, verified)::text from app.mail_sender(e)) from (values
      ('alice@example.org'), (' ALICE@example.org '), ('second@example.org'), ('will@example.net'),
      ('nobody@example.org')) t(e)$$,
  format($$values ('alice@example.org'::text, %L::text), (' ALICE@example.org ', %L),
                  ('second@example.org', %L), ('will@example.net', null), ('nobody@example.org', null)$$,
         row(:'alice'::uuid, true)::text, row(:'alice'::uuid, true)::text, row(:'alice'::uuid, false)::text),
  'verified and unverified senders are told apart; unknown ones and accounts waiting for approval have none');

-- Filing a message with two attachments.
select app.capture_mail(:'alice',
  jsonb_build_object('from_addr', 'alice@example.org', 'from_name', 'Alice', 'to', jsonb_build_array('capture@kelvoria.local'),
                     'cc', jsonb_build_array('c@example.org'), 'sent_at', 1797328800, 'message_id', 'q1@example.org'),
  'Quarterly numbers', '<p>hello</p>',
  jsonb_build_array(
    jsonb_build_object('path', :'alice' || '/mail/ab/report.pdf', 'version', 'v1', 'name', 'report.pdf',
                       'mime', 'application/pdf', 'size', 9, 'sha256', repeat('a', 64)),
    jsonb_build_object('path', :'alice' || '/mail/cd/notes.txt', 'version', 'v2', 'name', 'notes.txt',
                       'mime', 'text/plain', 'size', 4, 'sha256', repeat('b', 64)))) as mail \gset

select results_eq(format('select type, title, body, created_by from items where id = %L', :'mail'),
  format($$values ('mail'::text, 'Quarterly numbers'::text, '<p>hello</p>'::text, %L::uuid)$$, :'alice'),
  'a mail item with the subject as title and the HTML as body, owned by the sender''s account');
select results_eq(format($$select from_addr, from_name, to_addrs, cc_addrs, sent_at, direction, message_id_header
                             from mail_details where item_id = %L$$, :'mail'),
  $$values ('alice@example.org'::text, 'Alice'::text, '{capture@kelvoria.local}'::text[], '{c@example.org}'::text[],
            '2026-12-15 10:00:00+00'::timestamptz, 'inbound'::text, 'q1@example.org'::text)$$,
  'the envelope is stored');
select results_eq(format($$select i.title, d.mime, d.size_bytes, o.version
                             from relations r join items i on i.id = r.from_id
                             join file_details d on d.item_id = i.id
                             join storage.objects o on o.bucket_id = 'files' and o.name = d.storage_path
                            where r.to_id = %L and r.kind = 'attached_to' order by i.title$$, :'mail'),
  $$values ('notes.txt'::text, 'text/plain'::text, 4::bigint, 'v2'::text),
           ('report.pdf', 'application/pdf', 9, 'v1')$$,
  'each attachment is a file item with its stored object, attached to the mail');

select tests.login(:'alice');
select is((select count(*) from items where type = 'file'), 2::bigint, 'alice sees her attachments');
select is((select from_addr from mail_details where item_id = :'mail'), 'alice@example.org', 'alice reads the envelope');
select tests.logout();
select tests.login(:'bob');
select is_empty(format('select * from mail_details where item_id = %L', :'mail'), 'bob reads nothing of it');
select tests.logout();

select is(app.capture_mail(:'alice', '{"from_addr":"alice@example.org","message_id":"q1@example.org"}', 'again',
                           '<p>again</p>', '[]'),
  :'mail'::uuid, 'the same Message-ID again gives the mail filed before');
select is((select count(*) from items where type = 'mail' and created_by = :'alice'), 1::bigint, 'and files nothing new');

select is(app.capture_mail(:'alice', '{"from_addr":"alice@example.org"}', '  ', '', null) is not null, true,
  'a message without subject, Message-ID or date is filed');
select is((select title from items i join mail_details m on m.item_id = i.id where m.message_id_header is null),
  '', 'its title stays empty');

-- Refusals.
select results_eq(
  format($$select w, pg_temp.attempt(null, s) from (values
    ('unverified', format('select app.capture_mail(%%L, ''{"from_addr":"second@example.org"}'', ''s'', '''', ''[]'')', %L::uuid)),
    ('another account''s address', format('select app.capture_mail(%%L, ''{"from_addr":"alice@example.org"}'', ''s'', '''', ''[]'')', %L::uuid)),
    ('waiting for approval', format('select app.capture_mail(%%L, ''{"from_addr":"will@example.net"}'', ''s'', '''', ''[]'')', %L::uuid)),
    ('a path outside the owner''s folder', format('select app.capture_mail(%%L, ''{"from_addr":"alice@example.org"}'', ''s'', '''', ''[{"path":"%%s/x","version":"v","name":"x","mime":"a/b","size":1,"sha256":"%%s"}]'')', %L::uuid, %L, repeat('c', 64)))
    ) t(w, s)$$, :'alice', :'bob', :'waiting', :'alice', :'bob'),
  $$values ('unverified'::text, 'UNKNOWN_SENDER 42501'::text), ('another account''s address', 'UNKNOWN_SENDER 42501'),
           ('waiting for approval', 'UNKNOWN_SENDER 42501'),
           ('a path outside the owner''s folder', 'INVALID_ARGUMENT 22023')$$,
  'mail is filed only for a verified address of an approved account, with contents under its folder');

-- No client reaches the gateway's procedures, not even with a valid token.
select results_eq(
  format($$select pg_temp.attempt(%L, 'select app.mail_sender(''alice@example.org'')') like 'permission denied%%',
                  pg_temp.attempt(%L, format('select app.confirm_inbound_address(%%L)', %L::text)) like 'permission denied%%',
                  pg_temp.attempt(%L, 'select app.take_inbound_confirmations(1)') like 'permission denied%%'$$,
         :'bob', :'bob', :'bob_token', :'bob'),
  $$values (true, true, true)$$,
  'a signed-in client can neither look up senders, confirm with a token nor take the confirmation mails');
select is((select verified_at from user_inbound_address where email = 'bob@example.net'), null,
  'bob''s address is still unverified');
set local role service_role;
select set_config('request.jwt.claims', '{"role":"service_role"}', true);
select is((select verified from app.mail_sender('alice@example.org')), true, 'the service role may');
reset role;
select tests.logout();

select * from finish();
rollback;
