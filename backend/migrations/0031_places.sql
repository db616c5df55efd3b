-- Places: creating one, its versioned detail update (address, coordinates,
-- category), and the located_at links of the items that happen there.

-- Only these are somewhere; a note or a file is not.
create or replace function app.can_be_located(p_type text) returns boolean
language sql immutable
set search_path = ''
as $$
  select p_type in ('task', 'project', 'space', 'event', 'contact')
$$;
revoke all on function app.can_be_located(text) from public;

create or replace function public.create_place(p_title text) returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return app.new_item(v_uid, 'place', p_title, null);
end
$$;

-- A null field is left as it is (there is no clear list): the client sends
-- emptied texts as empty texts, which are stored as null. The coordinates go
-- together, so a point is never half moved; the answer is the new version.
create or replace function public.update_place(
  p_id uuid, p_expected_version integer, p_title text, p_lat double precision, p_lng double precision,
  p_address text, p_country_code text, p_city text, p_region text, p_postal text, p_category text)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_item public.items;
  v_code text := upper(btrim(p_country_code));
begin
  perform app.require_level(p_id, v_uid, 'editor');
  select * into v_item from public.items where id = p_id for update;
  if v_item.type <> 'place' then
    raise exception 'INVALID_ARGUMENT: this item is not a place' using errcode = '22023';
  end if;
  if p_expected_version is not null and p_expected_version <> v_item.version then
    raise exception 'STALE_VERSION: expected version %, the item is at version %',
      p_expected_version, v_item.version using errcode = 'P0001';
  end if;
  if (p_lat is null) <> (p_lng is null) then
    raise exception 'INVALID_ARGUMENT: latitude and longitude are set together' using errcode = '22023';
  end if;
  if p_lat is not null and not (p_lat between -90 and 90) then
    raise exception 'INVALID_ARGUMENT: latitude must be between -90 and 90' using errcode = '22023';
  end if;
  if p_lng is not null and not (p_lng between -180 and 180) then
    raise exception 'INVALID_ARGUMENT: longitude must be between -180 and 180' using errcode = '22023';
  end if;
  if v_code <> '' and v_code !~ '^[A-Z]{2}$' then
    raise exception 'INVALID_ARGUMENT: a country code is two letters' using errcode = '22023';
  end if;

  insert into public.place_details (item_id) values (p_id) on conflict do nothing;
  update public.place_details d
     set lat = coalesce(p_lat, d.lat),
         lng = coalesce(p_lng, d.lng),
         address = case when p_address is null then d.address else nullif(btrim(p_address), '') end,
         city = case when p_city is null then d.city else nullif(btrim(p_city), '') end,
         region = case when p_region is null then d.region else nullif(btrim(p_region), '') end,
         postal = case when p_postal is null then d.postal else nullif(btrim(p_postal), '') end,
         country_code = case when v_code is null then d.country_code else nullif(v_code, '') end,
         category = case when p_category is null then d.category else nullif(btrim(p_category), '') end
   where d.item_id = p_id;

  update public.items
     set title = case when p_title is null then title else app.title_or_untitled(p_title, v_uid) end,
         version = version + 1, updated_at = now(), updated_by = v_uid
   where id = p_id
   returning version into v_item.version;

  perform app.log(p_id, v_uid, 'item.updated');
  perform app.mark_seen(p_id, v_uid);
  perform app.touch(v_uid);
  return v_item.version;
end
$$;

-- Where an item is belongs to the item, so it needs the editor level there;
-- the place only needs to be visible. Both directions of the panels come here.
create or replace function app.require_place_link(p_item uuid, p_place uuid, p_user uuid) returns void
language plpgsql stable security definer
set search_path = ''
as $$
begin
  perform app.require_level(p_item, p_user, 'editor');
  perform app.require_level(p_place, p_user, 'reader');
  if app.type_of(p_place) <> 'place' then
    raise exception 'INVALID_ARGUMENT: items are located at places only' using errcode = '22023';
  end if;
  if not app.can_be_located(app.type_of(p_item)) then
    raise exception 'INVALID_ARGUMENT: items of type % have no place', app.type_of(p_item) using errcode = '22023';
  end if;
end
$$;
revoke all on function app.require_place_link(uuid, uuid, uuid) from public;

create or replace function public.link_place(p_item uuid, p_place uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_place_link(p_item, p_place, v_uid);
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_item, p_place, 'located_at', v_uid)
  on conflict do nothing;
  if found then
    perform app.log(p_item, v_uid, 'place.linked', jsonb_build_object('place', p_place));
  end if;
  perform app.touch(v_uid);
end
$$;

create or replace function public.unlink_place(p_item uuid, p_place uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_item, v_uid, 'editor');
  perform app.require_level(p_place, v_uid, 'reader');
  delete from public.relations
   where from_id = p_item and to_id = p_place and kind = 'located_at';
  if found then
    perform app.log(p_item, v_uid, 'place.unlinked', jsonb_build_object('place', p_place));
  end if;
  perform app.touch(v_uid);
end
$$;

revoke all on function public.create_place(text),
  public.update_place(uuid, integer, text, double precision, double precision, text, text, text, text, text, text),
  public.link_place(uuid, uuid), public.unlink_place(uuid, uuid) from public, anon;
grant execute on function public.create_place(text),
  public.update_place(uuid, integer, text, double precision, double precision, text, text, text, text, text, text),
  public.link_place(uuid, uuid), public.unlink_place(uuid, uuid) to authenticated, service_role;
