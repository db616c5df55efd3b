import DeleteOutline from "@mui/icons-material/DeleteOutline"
import Alert from "@mui/material/Alert"
import Box from "@mui/material/Box"
import Button from "@mui/material/Button"
import Chip from "@mui/material/Chip"
import CircularProgress from "@mui/material/CircularProgress"
import IconButton from "@mui/material/IconButton"
import Stack from "@mui/material/Stack"
import TextField from "@mui/material/TextField"
import Tooltip from "@mui/material/Tooltip"
import Typography from "@mui/material/Typography"
import { useQuery } from "@tanstack/react-query"
import { useState, type KeyboardEvent } from "react"
import { useI18n } from "../../i18n"
import { errorTextWithoutCode } from "../../components/errorText"
import { useWrite } from "../../components/useWrite"
import {
  addInboundAddress,
  canAddInbound,
  inboundAddressesQuery,
  inboundAtLimit,
  invalidateInboundAddresses,
  removeInboundAddress,
  type InboundAddress,
} from "./inboundApi"

const EXAMPLE_ADDRESS = "name@example.com"

function AddressRow({
  address,
  removing,
  onRemove,
}: {
  address: InboundAddress
  removing: boolean
  onRemove: () => void
}) {
  const { t } = useI18n()
  const verified = address.verified_at !== null
  return (
    <Stack direction="row" alignItems="center" spacing={1} data-testid="inbound-address" sx={{ py: 0.5 }}>
      <Box sx={{ flex: 1, minWidth: 0 }}>
        <Typography variant="body2" sx={{ overflowWrap: "anywhere" }}>
          {address.email}
        </Typography>
        {!verified && (
          <Typography variant="caption" color="text.secondary">
            {t("profile.inboundUnverified")}
          </Typography>
        )}
      </Box>
      {verified && <Chip size="small" variant="outlined" color="success" label={t("profile.inboundVerified")} />}
      <Tooltip title={t("common.remove")}>
        {/* The span keeps the tooltip working while the button is disabled. */}
        <span>
          <IconButton size="small" aria-label={t("common.remove")} disabled={removing} onClick={onRemove}>
            <DeleteOutline fontSize="small" />
          </IconButton>
        </span>
      </Tooltip>
    </Stack>
  )
}

/** The sender addresses whose mail is captured for the user: list, add, remove. */
export function InboundAddressList() {
  const { t } = useI18n()
  const { data: addresses, isPending, error: readError } = useQuery(inboundAddressesQuery())
  const [text, setText] = useState("")
  const [failure, setFailure] = useState<string | null>(null)

  const add = useWrite({
    write: addInboundAddress,
    invalidates: () => invalidateInboundAddresses,
    onMutate: () => setFailure(null),
    onSuccess: () => setText(""),
    onError: (e) => setFailure(errorTextWithoutCode(e)),
  })
  const remove = useWrite({
    write: removeInboundAddress,
    invalidates: () => invalidateInboundAddresses,
    onMutate: () => setFailure(null),
    onError: (e) => setFailure(errorTextWithoutCode(e)),
  })

  const count = addresses?.length
  const atLimit = inboundAtLimit(count)
  const addable = canAddInbound(text, count, add.isPending)
  const submit = () => {
    if (addable) add.mutate(text)
  }
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === "Enter") {
      e.preventDefault()
      submit()
    }
  }

  return (
    <Box data-testid="inbound-addresses">
      <Typography variant="subtitle1" component="h3" sx={{ fontWeight: 600 }}>
        {t("profile.inboundTitle")}
      </Typography>
      <Typography variant="body2" color="text.secondary" sx={{ mb: 1 }}>
        {t("profile.inboundHelp")}
      </Typography>

      {isPending ? (
        <CircularProgress size={22} />
      ) : readError ? (
        <Alert severity="error">{errorTextWithoutCode(readError)}</Alert>
      ) : addresses.length === 0 ? (
        <Typography variant="body2" color="text.secondary">
          {t("profile.inboundEmpty")}
        </Typography>
      ) : (
        <Box>
          {addresses.map((a) => (
            <AddressRow key={a.email} address={a} removing={remove.isPending} onRemove={() => remove.mutate(a.email)} />
          ))}
        </Box>
      )}

      <Stack direction="row" spacing={1} alignItems="flex-start" sx={{ mt: 1.5 }}>
        <TextField
          size="small"
          type="email"
          label={t("profile.inboundAdd")}
          placeholder={EXAMPLE_ADDRESS}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
          disabled={atLimit}
          helperText={atLimit ? t("profile.inboundLimit") : undefined}
          sx={{ flex: 1 }}
        />
        <Button variant="contained" onClick={submit} disabled={!addable} sx={{ mt: "2px" }}>
          {t("common.add")}
        </Button>
      </Stack>

      {failure !== null && (
        <Alert severity="error" sx={{ mt: 1.5 }}>
          {failure}
        </Alert>
      )}
    </Box>
  )
}
