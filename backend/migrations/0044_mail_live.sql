-- An open mail section hears of newly captured mail. The envelope row is
-- written once per mail, in the same transaction as the item, and its read
-- policy is the mail's own access, so publishing it tells each reader of
-- their own new mail and no one else of it. Publishing all of items would
-- carry every write of every type to every listener.
do $$
begin
  if not exists (select 1 from pg_publication where pubname = 'supabase_realtime') then
    create publication supabase_realtime;
  end if;
  if not exists (select 1 from pg_publication_tables
                  where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = 'mail_details') then
    alter publication supabase_realtime add table public.mail_details;
  end if;
end
$$;
