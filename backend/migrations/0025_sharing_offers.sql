-- Sharing by offers: what an owner may offer, offering a bundle, answering,
-- hiding and withdrawing offers, revoking what a bundle granted, co-owners;
-- and the relation to other users (pin and trust) that answers offers
-- automatically.
--
-- One share_apply is one bundle: its offers, and the grants they turn into,
-- carry the bundle's id, so that revoking takes back exactly what that offer
-- took along.

alter table public.access_offers add column if not exists bundle uuid;
alter table public.item_access add column if not exists bundle uuid;
create index if not exists access_offers_bundle on public.access_offers (bundle) where bundle is not null;
create index if not exists item_access_bundle on public.item_access (user_id, bundle) where bundle is not null;

create or replace function app.check_level(p_level text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_level is null or p_level not in ('reader', 'commenter', 'editor', 'owner') then
    raise exception 'INVALID_LEVEL: unknown access level "%"', left(coalesce(p_level, ''), 40)
      using errcode = '22023';
  end if;
end
$$;

-- The rule the user keeps for offers from the issuer: the one naming the
-- issuer, else a rule for everyone.
create or replace function app.intake_rule(p_user uuid, p_issuer uuid) returns public.intake_rules
language sql stable security definer
set search_path = ''
as $$
  select r.* from public.intake_rules r
   where r.user_id = p_user and r.match_kind = 'issuer'
     and (r.match_issuer = p_issuer or r.match_issuer is null)
   order by r.match_issuer is null
   limit 1
$$;

-- What the rule does with an offer at that level: 'accept', 'decline' or 'ask'.
create or replace function app.intake_answer(p_rule public.intake_rules, p_level text) returns text
language sql immutable
set search_path = ''
as $$
  select case
    when p_rule.id is null then 'ask'
    when p_level = 'owner' then
      case p_rule.owner_disposition when 'auto_accept' then 'accept' when 'auto_decline' then 'decline' else 'ask' end
    when p_rule.disposition = 'auto_decline' then 'decline'
    -- A trust rule accepts only up to the level it names.
    when p_rule.disposition = 'auto_accept'
         and app.level_rank(p_level) <= app.level_rank(coalesce(p_rule.auto_cap, 'reader')) then 'accept'
    else 'ask' end
$$;

-- An offer still stands while the one who made it owns the item and the
-- item is not in the trash.
create or replace function app.offer_stands(p_offer public.access_offers) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select p_offer.offered_by is not null and app.item_level(p_offer.item_id, p_offer.offered_by) = 'owner'
$$;

-- Turns the user's standing offers of the bundle into grants; a grant never
-- lowers a level the user already holds. Answers how many were accepted.
create or replace function app.accept_bundle(p_user uuid, p_bundle uuid, p_item uuid, p_owner_level boolean)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_offer public.access_offers;
  v_n integer := 0;
begin
  for v_offer in
    select o.* from public.access_offers o
     where o.user_id = p_user and (o.level = 'owner') = p_owner_level
       and (o.item_id = p_item or (p_bundle is not null and o.bundle = p_bundle))
     order by o.item_id
       for update
  loop
    if app.offer_stands(v_offer) then
      insert into public.item_access as a (item_id, user_id, level, granted_by, bundle)
      values (v_offer.item_id, p_user, v_offer.level, v_offer.offered_by, v_offer.bundle)
      on conflict (item_id, user_id) do update
        set level = excluded.level, granted_by = excluded.granted_by, bundle = excluded.bundle,
            source = 'share', granted_at = now()
        where app.level_rank(excluded.level) > app.level_rank(a.level);
      perform app.log(v_offer.item_id, p_user, 'access.accepted', jsonb_build_object('level', v_offer.level));
      v_n := v_n + 1;
    end if;
    delete from public.access_offers where item_id = v_offer.item_id and user_id = p_user;
  end loop;
  return v_n;
end
$$;

create or replace function app.decline_bundle(p_user uuid, p_bundle uuid, p_item uuid, p_owner_level boolean)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_n integer;
begin
  delete from public.access_offers o
   where o.user_id = p_user and (o.level = 'owner') = p_owner_level
     and (o.item_id = p_item or (p_bundle is not null and o.bundle = p_bundle));
  get diagnostics v_n = row_count;
  return v_n;
end
$$;

-- Answers the user's pending offers from the issuer by the user's rule
-- (only the bundle, when one is named). Answers how many were answered.
create or replace function app.apply_intake(p_user uuid, p_issuer uuid, p_bundle uuid) returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_rule public.intake_rules := app.intake_rule(p_user, p_issuer);
  v_offer public.access_offers;
  v_answer text;
  v_n integer := 0;
begin
  if v_rule.id is null then
    return 0;
  end if;
  for v_offer in
    select o.* from public.access_offers o
     where o.user_id = p_user and o.offered_by = p_issuer
       and (p_bundle is null or o.bundle = p_bundle)
     order by o.item_id
  loop
    v_answer := app.intake_answer(v_rule, v_offer.level);
    if v_answer = 'accept' then
      v_n := v_n + app.accept_bundle(p_user, null, v_offer.item_id, v_offer.level = 'owner');
    elsif v_answer = 'decline' then
      v_n := v_n + app.decline_bundle(p_user, null, v_offer.item_id, v_offer.level = 'owner');
    end if;
  end loop;
  return v_n;
end
$$;

-- The caller's open offer of the item, or an error naming why there is none.
create or replace function app.my_offer(p_user uuid, p_item uuid) returns public.access_offers
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_offer public.access_offers;
begin
  select * into v_offer from public.access_offers where item_id = p_item and user_id = p_user;
  if not found or not app.offer_stands(v_offer) then
    raise exception 'NO_OFFER: there is no open offer of this item for you (answered or withdrawn)'
      using errcode = 'P0002';
  end if;
  return v_offer;
end
$$;

create or replace function app.shareable(p_type text) returns boolean
language sql immutable
set search_path = ''
as $$
  -- Tags are a user's own vocabulary.
  select p_type <> 'tag'
$$;

-- Candidates ------------------------------------------------------------------------------------

create or replace function public.share_candidates(p_type text)
returns table (id uuid, item_type text, title text, shareable boolean, reason text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.type, i.title, app.shareable(i.type), case when not app.shareable(i.type) then 'type' end
    from public.item_access a
    join public.items i on i.id = a.item_id
   where a.user_id = v_uid and a.level = 'owner' and a.renounced_at is null
     and i.trashed_at is null and app.section_of(i.type) = p_type
   order by i.created_at, i.id;
end
$$;

-- The item and its connected bundle: everything it holds (folders, projects,
-- tasks and their contents, embeds, attachments, all the way down) and what
-- is linked to it directly.
create or replace function public.share_preview(p_item uuid)
returns table (id uuid, item_type text, title text, shareable boolean, reason text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_item, v_uid, 'owner');
  return query
  with recursive held (id) as (
    select p_item
    union
    select r.from_id from held h
      join public.relations r on r.to_id = h.id and r.kind in ('belongs_to', 'embedded_in', 'attached_to')
  ),
  bundle (id) as (
    select h.id from held h
    union
    select r.to_id from public.relations r where r.from_id = p_item
    union
    select r.from_id from public.relations r where r.to_id = p_item
  )
  select i.id, i.type, i.title,
         app.shareable(i.type) and l.level = 'owner',
         case when not app.shareable(i.type) then 'type' when l.level <> 'owner' then 'not_owner' end
    from bundle b
    join public.items i on i.id = b.id
    cross join lateral (select app.item_level(i.id, v_uid) as level) l
   where l.level is not null
   order by i.id = p_item desc, i.created_at, i.id;
end
$$;

-- The recipient's access on those of the items the caller owns.
create or replace function public.share_existing_access(p_target uuid, p_items uuid[])
returns table (item_id uuid, level text, state text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select distinct on (x.item_id) x.item_id, x.level, x.state
    from (select a.item_id, a.level,
                 case when a.level = 'owner' then 'owner' when a.source = 'assignment' then 'assignee'
                      else 'granted' end as state, 0 as pref
            from public.item_access a
           where a.user_id = p_target and a.item_id = any (p_items) and a.renounced_at is null
          union all
          select o.item_id, o.level, 'pending', 1
            from public.access_offers o
           where o.user_id = p_target and o.item_id = any (p_items)) x
   where app.item_level(x.item_id, v_uid) = 'owner'
   order by x.item_id, app.level_rank(x.level) desc, x.pref;
end
$$;

-- Offering ----------------------------------------------------------------------------------------

-- Offers the items to the recipient as one bundle: all of them or none. The
-- recipient's rule for the caller answers at once what it names.
create or replace function public.share_apply(p_target uuid, p_level text, p_items uuid[])
returns table (item_id uuid, ok boolean, err text)
language plpgsql security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
  v_bundle uuid := gen_random_uuid();
  v_failed boolean;
  v_ids uuid[];
  v_errs text[];
begin
  perform app.check_level(p_level);
  if p_target is null or not exists (select 1 from public.profiles where id = p_target) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  if p_target = v_uid then
    raise exception 'INVALID_ARGUMENT: you cannot share with yourself' using errcode = '22023';
  end if;
  if not app.is_approved(p_target) then
    raise exception 'UNREACHABLE: this user cannot receive offers yet' using errcode = '42501';
  end if;
  if app.intake_answer(app.intake_rule(p_target, v_uid), p_level) = 'decline' then
    raise exception 'UNREACHABLE: this user does not take offers from you' using errcode = '42501';
  end if;
  if p_items is null or cardinality(p_items) = 0 then
    raise exception 'INVALID_ARGUMENT: choose at least one item to share' using errcode = '22023';
  end if;

  select array_agg(x.id order by x.id),
         array_agg(case when i.id is null or l.level is null then 'NOT_FOUND: no such item'
                        when l.level <> 'owner' then 'NOT_OWNER: only an owner can share this item'
                        when not app.shareable(i.type) then
                          'NOT_SHAREABLE: items of type ' || i.type || ' cannot be shared' end
                   order by x.id)
    into v_ids, v_errs
    from (select distinct u as id from unnest(p_items) u where u is not null) x
    left join public.items i on i.id = x.id
    cross join lateral (select app.item_level(x.id, v_uid) as level) l;
  if v_ids is null then
    raise exception 'INVALID_ARGUMENT: choose at least one item to share' using errcode = '22023';
  end if;
  v_failed := exists (select 1 from unnest(v_errs) e where e is not null);

  if not v_failed then
    -- Items the recipient already holds at that level or above need no offer.
    insert into public.access_offers as o (item_id, user_id, level, offered_by, bundle)
    select c.id, p_target, p_level, v_uid, v_bundle
      from unnest(v_ids) c (id)
     where app.level_rank(coalesce((select a.level from public.item_access a
                                     where a.item_id = c.id and a.user_id = p_target
                                       and a.renounced_at is null), 'none')) < app.level_rank(p_level)
    on conflict (item_id, user_id) do update
      set level = excluded.level, offered_by = excluded.offered_by, bundle = excluded.bundle,
          created_at = now(), hidden = false;
    perform app.log(c.id, v_uid, 'access.offered', jsonb_build_object('to', p_target, 'level', p_level))
       from unnest(v_ids) c (id);
    perform app.apply_intake(p_target, v_uid, v_bundle);
    perform app.touch(v_uid);
  end if;

  return query
  select c.id, not v_failed, case when c.err is not null then c.err when v_failed then 'ROLLED_BACK' end
    from unnest(v_ids, v_errs) c (id, err);
end
$$;

-- Taking back: the recipient loses every item the offer (or offers) behind
-- their access to the scope took along, pending or accepted, and nothing
-- else. Co-ownership is not taken back.
create or replace function public.revoke_access(p_target uuid, p_scope uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_bundles uuid[];
  v_n integer;
  v_m integer;
begin
  perform app.require_level(p_scope, v_uid, 'owner');
  if exists (select 1 from public.item_access
              where item_id = p_scope and user_id = p_target and level = 'owner') then
    raise exception 'FORBIDDEN: co-ownership cannot be taken back; only the co-owner can give it up'
      using errcode = '42501';
  end if;
  select array_agg(distinct b) into v_bundles
    from (select a.bundle as b from public.item_access a
           where a.item_id = p_scope and a.user_id = p_target and a.bundle is not null
          union all
          select o.bundle from public.access_offers o
           where o.item_id = p_scope and o.user_id = p_target and o.bundle is not null) s;

  -- Offers first: an accept running now holds them, and once it is through
  -- the next statement sees the grants it made.
  delete from public.access_offers o
   where o.user_id = p_target
     and (o.item_id = p_scope or o.bundle = any (coalesce(v_bundles, '{}')))
     and app.item_level(o.item_id, v_uid) = 'owner';
  get diagnostics v_m = row_count;
  delete from public.item_access a
   where a.user_id = p_target and a.level <> 'owner' and a.source = 'share'
     and (a.item_id = p_scope or a.bundle = any (coalesce(v_bundles, '{}')))
     and app.item_level(a.item_id, v_uid) = 'owner';
  get diagnostics v_n = row_count;
  if v_n + v_m = 0 then
    raise exception 'NOT_FOUND: this user has no access here that you can revoke' using errcode = 'P0002';
  end if;
  perform app.log(p_scope, v_uid, 'access.revoked', jsonb_build_object('from', p_target));
  perform app.touch(v_uid);
end
$$;

create or replace function public.grantees_of(p_item uuid)
returns table (user_id uuid, display_name text, level text, state text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_item, v_uid, 'owner');
  return query
  select x.user_id, p.display_name, x.level, x.state
    from (select a.user_id, a.level, case when a.source = 'assignment' then 'assignee' else 'granted' end as state
            from public.item_access a
           where a.item_id = p_item and a.level <> 'owner'
          union all
          select o.user_id, o.level, 'pending'
            from public.access_offers o
           where o.item_id = p_item) x
    join public.profiles p on p.id = x.user_id
   order by x.state = 'pending', p.display_name, x.user_id;
end
$$;

-- Owners of the items the caller can see, the caller first.
create or replace function public.item_owners(p_ids uuid[])
returns table (item_id uuid, user_id uuid, name text, is_me boolean)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select a.item_id, a.user_id, p.display_name, a.user_id = v_uid
    from public.item_access a
    join public.profiles p on p.id = a.user_id
   where a.item_id = any (p_ids) and a.level = 'owner' and a.renounced_at is null
     and app.item_level(a.item_id, v_uid) is not null
   order by a.item_id, a.user_id = v_uid desc, p.display_name, a.user_id;
end
$$;

-- What the caller's items give the user: grants and pending offers.
create or replace function public.items_shared_with(p_user uuid)
returns table (item_id uuid, item_type text, title text, level text, state text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  if p_user = v_uid then
    return;
  end if;
  return query
  select distinct on (x.item_id) x.item_id, i.type, i.title, x.level, x.state
    from (select a.item_id, a.level,
                 case when a.level = 'owner' then 'owner' when a.source = 'assignment' then 'assignee'
                      else 'granted' end as state, 0 as pref
            from public.item_access a
           where a.user_id = p_user and a.renounced_at is null
          union all
          select o.item_id, o.level, 'pending', 1
            from public.access_offers o
           where o.user_id = p_user) x
    join public.items i on i.id = x.item_id
    join public.item_access mine on mine.item_id = x.item_id and mine.user_id = v_uid
                                and mine.level = 'owner' and mine.renounced_at is null
   where i.trashed_at is null
   order by x.item_id, app.level_rank(x.level) desc, x.pref;
end
$$;

-- The recipient's side -----------------------------------------------------------------------------

create or replace function public.my_pending_offers()
returns table (item_id uuid, type text, title text, level text, hidden boolean, from_name text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select o.item_id, i.type, i.title, o.level, o.hidden, p.display_name
    from public.access_offers o
    join public.items i on i.id = o.item_id
    left join public.profiles p on p.id = o.offered_by
   where o.user_id = v_uid and app.offer_stands(o)
   order by o.created_at desc, o.item_id;
end
$$;

create or replace function public.my_hidden_offers()
returns table (item_id uuid, type text, title text, owner_id uuid, from_name text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select o.item_id, i.type, i.title, o.offered_by, p.display_name
    from public.access_offers o
    join public.items i on i.id = o.item_id
    left join public.profiles p on p.id = o.offered_by
   where o.user_id = v_uid and o.hidden and app.offer_stands(o)
   order by o.created_at desc, o.item_id;
end
$$;

-- What the recipient may see before answering; no row once the offer is gone.
create or replace function public.get_offer_preview(p_item uuid)
returns table (type text, title text, body text, created_at timestamptz, level text, owner_id uuid, owner_name text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.type, i.title, i.body, i.created_at, o.level, o.offered_by, p.display_name
    from public.access_offers o
    join public.items i on i.id = o.item_id
    left join public.profiles p on p.id = o.offered_by
   where o.user_id = v_uid and o.item_id = p_item and app.offer_stands(o);
end
$$;

-- Accepting the offer of one item accepts what its bundle took along. The
-- level the caller saw must still be the offer's: an offer changed since
-- then is looked at again first.
create or replace function public.accept_offer(p_scope uuid, p_level text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_offer public.access_offers := app.my_offer(v_uid, p_scope);
begin
  if v_offer.level = 'owner' then
    raise exception 'INVALID_ARGUMENT: this is an offer of co-ownership; accept it as such' using errcode = '22023';
  end if;
  if p_level is not null and p_level is distinct from v_offer.level then
    raise exception 'OFFER_CHANGED: the offer is now for the % level; look at it again', v_offer.level
      using errcode = '40001';
  end if;
  -- Nothing accepted: a concurrent answer or withdrawal came first.
  if app.accept_bundle(v_uid, v_offer.bundle, p_scope, false) = 0 then
    raise exception 'NO_OFFER: there is no open offer of this item for you (answered or withdrawn)'
      using errcode = 'P0002';
  end if;
  perform app.touch(v_uid);
end
$$;

create or replace function public.decline_offer(p_scope uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_offer public.access_offers := app.my_offer(v_uid, p_scope);
begin
  if v_offer.level = 'owner' then
    raise exception 'INVALID_ARGUMENT: this is an offer of co-ownership; decline it as such' using errcode = '22023';
  end if;
  perform app.decline_bundle(v_uid, v_offer.bundle, p_scope, false);
  perform app.touch(v_uid);
end
$$;

create or replace function public.accept_ownership(p_scope uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_offer public.access_offers := app.my_offer(v_uid, p_scope);
begin
  if v_offer.level <> 'owner' then
    raise exception 'INVALID_ARGUMENT: this offer is not one of co-ownership' using errcode = '22023';
  end if;
  -- Nothing accepted: a concurrent answer or withdrawal came first.
  if app.accept_bundle(v_uid, v_offer.bundle, p_scope, true) = 0 then
    raise exception 'NO_OFFER: there is no open offer of this item for you (answered or withdrawn)'
      using errcode = 'P0002';
  end if;
  perform app.touch(v_uid);
end
$$;

create or replace function public.decline_ownership(p_scope uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_offer public.access_offers := app.my_offer(v_uid, p_scope);
begin
  if v_offer.level <> 'owner' then
    raise exception 'INVALID_ARGUMENT: this offer is not one of co-ownership' using errcode = '22023';
  end if;
  perform app.decline_bundle(v_uid, v_offer.bundle, p_scope, true);
  perform app.touch(v_uid);
end
$$;

-- Hides (or shows again) the offer of the item and the rest of its bundle.
create or replace function public.hide_offer(p_owner uuid, p_scope uuid, p_hidden boolean default true)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_offer public.access_offers := app.my_offer(v_uid, p_scope);
begin
  if v_offer.offered_by is distinct from p_owner then
    raise exception 'NO_OFFER: there is no open offer of this item for you from that user' using errcode = 'P0002';
  end if;
  update public.access_offers o set hidden = coalesce(p_hidden, true)
   where o.user_id = v_uid and o.offered_by = p_owner
     and (o.item_id = p_scope or (v_offer.bundle is not null and o.bundle = v_offer.bundle));
end
$$;

-- Users and trust ---------------------------------------------------------------------------------

create or replace function app.reachable(p_from uuid, p_to uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select app.is_approved(p_to)
     and coalesce((select r.disposition <> 'auto_decline' from app.intake_rule(p_to, p_from) r where r.id is not null), true)
$$;

create or replace function app.trust_of(p_rule public.intake_rules) returns text
language sql immutable
set search_path = ''
as $$
  select case
    when p_rule.id is null then 'neutral'
    when p_rule.disposition = 'auto_decline' then 'blocked'
    when p_rule.disposition = 'auto_accept' and p_rule.owner_disposition = 'auto_accept' then 'owner'
    when p_rule.disposition = 'auto_accept' then coalesce(p_rule.auto_cap, 'reader')
    else 'neutral' end
$$;

create or replace function public.search_users(p_query text, p_limit integer default 20, p_exclude_carded boolean default false)
returns table (user_id uuid, display_name text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
  v_q text := btrim(coalesce(p_query, ''));
begin
  if v_q = '' then
    return;
  end if;
  -- A leading @ is how handles are written.
  v_q := ltrim(v_q, '@');
  return query
  select p.id, p.display_name
    from public.profiles p
   where p.approved and p.id <> v_uid and p.display_name is not null
     and strpos(lower(p.display_name), lower(v_q)) > 0
     and not (coalesce(p_exclude_carded, false) and exists (
           select 1 from public.contact_details d
             join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
            where d.linked_user_id = p.id))
   order by strpos(lower(p.display_name), lower(v_q)), lower(p.display_name), p.id
   limit least(greatest(coalesce(p_limit, 20), 1), 50);
end
$$;

-- The users the caller has to do with: pinned, with a trust rule, linked to
-- one of their cards, or sharing an item with them.
create or replace function public.list_my_users()
returns table (user_id uuid, display_name text, trust text, has_card boolean, reachable boolean)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  with known (id) as (
    select c.other_id from public.user_connections c where c.user_id = v_uid
    union
    select r.match_issuer from public.intake_rules r where r.user_id = v_uid and r.match_issuer is not null
    union
    select d.linked_user_id from public.contact_details d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where d.linked_user_id is not null
    union
    select b.user_id from public.item_access a
      join public.item_access b on b.item_id = a.item_id and b.user_id <> a.user_id and b.renounced_at is null
     where a.user_id = v_uid and a.renounced_at is null
  )
  select p.id, p.display_name, app.trust_of(app.intake_rule(v_uid, p.id)),
         exists (select 1 from public.contact_details d
                   join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
                  where d.linked_user_id = p.id),
         app.reachable(v_uid, p.id)
    from known k
    join public.profiles p on p.id = k.id
   where p.id <> v_uid
   order by lower(p.display_name) nulls last, p.id;
end
$$;

-- One user as the caller sees them, with the caller's first card linked to
-- that account; approved accounts only, besides oneself.
create or replace function public.get_user_view(p_user uuid)
returns table (user_id uuid, display_name text, is_me boolean, contact_id uuid, contact_item_id uuid, contact_name text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select p.id, p.display_name, p.id = v_uid, c.id, c.id, c.title
    from public.profiles p
    left join lateral (
      select i.id, i.title from public.contact_details d
        join public.items i on i.id = d.item_id and i.trashed_at is null
        join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
       where d.linked_user_id = p.id
       order by i.created_at, i.id
       limit 1) c on true
   where p.id = p_user and (p.approved or p.id = v_uid);
end
$$;

create or replace function public.my_user_relation(p_user uuid)
returns table (pinned boolean, trust text, reachable boolean)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select exists (select 1 from public.user_connections c where c.user_id = v_uid and c.other_id = p_user),
         app.trust_of(app.intake_rule(v_uid, p_user)),
         app.reachable(v_uid, p_user)
   where exists (select 1 from public.profiles where id = p_user);
end
$$;

create or replace function public.set_connection(p_other uuid, p_tier integer default 1)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_other is null or not exists (select 1 from public.profiles where id = p_other) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  if p_other = v_uid then
    raise exception 'INVALID_ARGUMENT: you cannot connect to yourself' using errcode = '22023';
  end if;
  if p_tier is null or p_tier not between 1 and 3 then
    raise exception 'INVALID_ARGUMENT: the tier must be 1, 2 or 3' using errcode = '22023';
  end if;
  insert into public.user_connections (user_id, other_id, tier) values (v_uid, p_other, p_tier)
  on conflict (user_id, other_id) do update set tier = excluded.tier;
  perform app.touch(v_uid);
end
$$;

create or replace function public.remove_connection(p_other uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  delete from public.user_connections where user_id = v_uid and other_id = p_other;
  perform app.touch(v_uid);
end
$$;

-- The rule applies to offers made from now on; reevaluate_offers_from
-- applies it to what is pending.
create or replace function public.set_intake_rule(p_match_kind text, p_disposition text, p_auto_cap text default null,
                                                  p_owner_disposition text default 'ask', p_match_issuer uuid default null)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_match_kind is distinct from 'issuer' then
    raise exception 'INVALID_ARGUMENT: rules match by issuer only' using errcode = '22023';
  end if;
  if p_match_issuer is null or not exists (select 1 from public.profiles where id = p_match_issuer) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  if p_match_issuer = v_uid then
    raise exception 'INVALID_ARGUMENT: a rule cannot name yourself' using errcode = '22023';
  end if;
  if p_disposition is null or p_disposition not in ('ask', 'auto_accept', 'auto_decline')
     or coalesce(p_owner_disposition, 'ask') not in ('ask', 'auto_accept', 'auto_decline') then
    raise exception 'INVALID_ARGUMENT: a disposition is ask, auto_accept or auto_decline' using errcode = '22023';
  end if;
  if p_auto_cap is not null and p_auto_cap not in ('reader', 'commenter', 'editor') then
    raise exception 'INVALID_LEVEL: a rule accepts up to reader, commenter or editor, not "%"', left(p_auto_cap, 40)
      using errcode = '22023';
  end if;
  if p_disposition = 'auto_accept' and p_auto_cap is null then
    raise exception 'INVALID_ARGUMENT: say up to which level offers are accepted' using errcode = '22023';
  end if;
  insert into public.intake_rules (user_id, match_kind, match_issuer, disposition, auto_cap, owner_disposition)
  values (v_uid, 'issuer', p_match_issuer, p_disposition,
          case when p_disposition = 'auto_accept' then p_auto_cap end, coalesce(p_owner_disposition, 'ask'))
  on conflict (user_id, match_kind, coalesce(match_issuer, '00000000-0000-0000-0000-000000000000'::uuid))
  do update set disposition = excluded.disposition, auto_cap = excluded.auto_cap,
                owner_disposition = excluded.owner_disposition, created_at = now();
  perform app.touch(v_uid);
end
$$;

create or replace function public.remove_intake_rule(p_match_kind text, p_match_issuer uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  delete from public.intake_rules
   where user_id = v_uid and match_kind = p_match_kind and match_issuer is not distinct from p_match_issuer;
  perform app.touch(v_uid);
end
$$;

create or replace function public.reevaluate_offers_from(p_owner uuid)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_n integer;
begin
  v_n := app.apply_intake(v_uid, p_owner, null);
  perform app.touch(v_uid);
  return v_n;
end
$$;

revoke all on function app.check_level(text), app.intake_rule(uuid, uuid), app.intake_answer(public.intake_rules, text),
  app.offer_stands(public.access_offers), app.accept_bundle(uuid, uuid, uuid, boolean),
  app.decline_bundle(uuid, uuid, uuid, boolean), app.apply_intake(uuid, uuid, uuid), app.my_offer(uuid, uuid),
  app.shareable(text), app.reachable(uuid, uuid), app.trust_of(public.intake_rules) from public;

do $$
declare
  f text;
begin
  foreach f in array array[
    'share_candidates(text)', 'share_preview(uuid)', 'share_existing_access(uuid, uuid[])',
    'share_apply(uuid, text, uuid[])', 'revoke_access(uuid, uuid)', 'grantees_of(uuid)', 'item_owners(uuid[])', 'items_shared_with(uuid)', 'get_user_view(uuid)',
    'my_pending_offers()', 'my_hidden_offers()', 'get_offer_preview(uuid)', 'accept_offer(uuid, text)',
    'decline_offer(uuid)', 'accept_ownership(uuid)', 'decline_ownership(uuid)', 'hide_offer(uuid, uuid, boolean)',
    'search_users(text, integer, boolean)', 'list_my_users()', 'my_user_relation(uuid)',
    'set_connection(uuid, integer)', 'remove_connection(uuid)',
    'set_intake_rule(text, text, text, text, uuid)', 'remove_intake_rule(text, uuid)',
    'reevaluate_offers_from(uuid)']
  loop
    execute format('revoke all on function public.%s from public, anon', f);
    execute format('grant execute on function public.%s to authenticated', f);
  end loop;
end
$$;
