import Box from '@mui/material/Box'
import Button from '@mui/material/Button'
import Typography from '@mui/material/Typography'
import { BrandMark } from '../components/BrandMark'
import { useI18n } from '../i18n'
import { signOut } from '../session/authApi'

/** The signed-in application frame until the routed shell takes its place. */
export function AppPlaceholder() {
  const { t } = useI18n()
  return (
    <Box sx={{ minHeight: '100vh', display: 'flex', flexDirection: 'column', bgcolor: 'background.default' }}>
      <Box
        component="header"
        sx={{
          height: 56,
          display: 'flex',
          alignItems: 'center',
          gap: 1,
          px: 2,
          bgcolor: 'background.paper',
          borderBottom: 1,
          borderColor: 'divider',
        }}
      >
        <BrandMark size={24} />
        <Typography component="span" sx={{ fontWeight: 650, fontSize: '1rem' }}>
          kelvoria
        </Typography>
        <Box sx={{ flex: 1 }} />
        <Button variant="outlined" size="small" onClick={() => void signOut()}>
          {t('nav.logout')}
        </Button>
      </Box>
      <Box component="main" data-testid="app-frame" sx={{ flex: 1 }} />
    </Box>
  )
}
