-- A direct chat is between its two users and nobody else: offering it to a
-- third user is refused like any other item that cannot go, and the bundle
-- with it. Offering it back to one of the pair stays possible. The share
-- dialog's candidates show it as one that cannot go.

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
                        when d.kind = 'direct' and p_target is distinct from d.user_a
                             and p_target is distinct from d.user_b then
                          'DIRECT_CHAT: a direct chat stays between its two users; start a group chat to talk with more'
                        when not app.shareable(i.type) then
                          'NOT_SHAREABLE: items of type ' || i.type || ' cannot be shared' end
                   order by x.id)
    into v_ids, v_errs
    from (select distinct u as id from unnest(p_items) u where u is not null) x
    left join public.items i on i.id = x.id
    left join public.chat_details d on d.item_id = i.id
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
  select i.id, i.type, i.title, app.shareable(i.type) and d.item_id is null,
         case when not app.shareable(i.type) then 'type' when d.item_id is not null then 'direct_chat' end
    from public.item_access a
    join public.items i on i.id = a.item_id
    left join public.chat_details d on d.item_id = i.id and d.kind = 'direct'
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
         app.shareable(i.type) and l.level = 'owner' and d.item_id is null,
         case when not app.shareable(i.type) then 'type' when l.level <> 'owner' then 'not_owner'
              when d.item_id is not null then 'direct_chat' end
    from bundle b
    join public.items i on i.id = b.id
    left join public.chat_details d on d.item_id = i.id and d.kind = 'direct'
    cross join lateral (select app.item_level(i.id, v_uid) as level) l
   where l.level is not null
   order by i.id = p_item desc, i.created_at, i.id;
end
$$;
