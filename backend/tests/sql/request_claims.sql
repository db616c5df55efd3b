-- auth.uid(), auth.role() and auth.jwt() read the request's claims the way
-- hosted projects do: the single-claim settings first, then the claims object.
begin;
select * from no_plan();

create function pg_temp.claims(p_claims text, p_sub text, p_role text)
returns table (uid uuid, role text, jwt_sub text)
language plpgsql as $$
begin
  perform set_config('request.jwt.claims', coalesce(p_claims, ''), true),
          set_config('request.jwt.claim.sub', coalesce(p_sub, ''), true),
          set_config('request.jwt.claim.role', coalesce(p_role, ''), true);
  return query select auth.uid(), auth.role(), auth.jwt() ->> 'sub';
end
$$;

select results_eq(
  $$select c.uid::text, c.role, c.jwt_sub from (values
      (1, '{"sub":"11111111-1111-1111-1111-111111111111","role":"authenticated"}', null, null),
      (2, null, '22222222-2222-2222-2222-222222222222', 'authenticated'),
      (3, '{"sub":"11111111-1111-1111-1111-111111111111","role":"authenticated"}',
          '22222222-2222-2222-2222-222222222222', 'service_role'),
      (4, '{"role":"anon"}', '', 'anon'),
      (5, null, null, null)
    ) t(n, claims, sub, role), pg_temp.claims(t.claims, t.sub, t.role) c order by t.n$$,
  $$values ('11111111-1111-1111-1111-111111111111'::text, 'authenticated'::text, '11111111-1111-1111-1111-111111111111'::text),
           ('22222222-2222-2222-2222-222222222222', 'authenticated', null),
           ('22222222-2222-2222-2222-222222222222', 'service_role', '11111111-1111-1111-1111-111111111111'),
           (null, 'anon', null),
           (null, null, null)$$,
  'claims object, single claims, both (single wins), anon, none');

-- The API roles, as the gateway switches to them.
select results_eq(
  $$select rolname::text collate "default", rolcanlogin, rolbypassrls from pg_roles
     where rolname in ('anon', 'authenticated', 'service_role') order by 1$$,
  $$values ('anon'::text, false, false), ('authenticated', false, false), ('service_role', false, true)$$,
  'anon and authenticated obey row-level security, service_role bypasses it');
select ok(pg_has_role('authenticator', 'authenticated', 'member')
          and pg_has_role('authenticator', 'anon', 'member')
          and pg_has_role('authenticator', 'service_role', 'member'),
  'authenticator may switch to the three API roles');
select ok(has_function_privilege('authenticated', 'extensions.gen_random_bytes(integer)', 'execute'),
  'pgcrypto is reachable in schema extensions');

select * from finish();
rollback;
