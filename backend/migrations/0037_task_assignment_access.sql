-- Assigning a user who cannot see the task yet hands them access to it, which
-- only an owner may do (as with sharing); an editor assigns only users who
-- already see the task.
create or replace function public.assign_user_to_task(p_task uuid, p_user uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_level text;
  v_state text;
begin
  v_level := app.require_level(p_task, v_uid, 'editor');
  perform app.require_task(p_task);
  if p_user is null or not exists (select 1 from public.profiles where id = p_user) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  if p_user <> v_uid then
    if app.item_level(p_task, p_user) is null and v_level <> 'owner' then
      raise exception 'NOT_OWNER: only an owner can assign someone who cannot see the task yet'
        using errcode = '42501';
    end if;
    if not app.connected(v_uid, p_user) then
      raise exception 'NOT_CONNECTED: connect with this user before assigning tasks to them'
        using errcode = '42501';
    end if;
    if not app.reachable(v_uid, p_user) then
      raise exception 'UNREACHABLE: this user does not take tasks from you' using errcode = '42501';
    end if;
  end if;
  select state into v_state from public.task_assignments where task_id = p_task and user_id = p_user;
  if v_state in ('assigned', 'accepted') then
    return;
  end if;
  insert into public.task_assignments as t (task_id, user_id, state, assigned_by, answered_at)
  values (p_task, p_user, case when p_user = v_uid then 'accepted' else 'assigned' end, v_uid,
          case when p_user = v_uid then now() end)
  on conflict (task_id, user_id) do update
    set state = excluded.state, assigned_by = excluded.assigned_by, created_at = now(),
        answered_at = excluded.answered_at;
  if p_user <> v_uid and app.item_level(p_task, p_user) is null then
    perform app.assignment_grant(p_task, p_user, 'reader', v_uid);
  end if;
  perform app.log(p_task, v_uid, 'task.assigned', jsonb_build_object('user', p_user));
  perform app.touch(v_uid);
end
$$;
