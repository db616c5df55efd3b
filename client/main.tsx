import { QueryClientProvider } from '@tanstack/react-query'
import { StrictMode } from 'react'
import { createRoot } from 'react-dom/client'
import './boot/main.css'
import { RootGate } from './boot/RootGate'
import { createQueryClient, interceptExternalLinks, isAppleMobile, paintStartBackground } from './boot/startup'
import { ToastHost } from './components/ToastHost'
import { FormatGate } from './i18n/FormatGate'
import { openExternal } from './mobile/openExternal'
import { isNativeApp } from './mobile/platform'
import { SessionProvider } from './session/SessionProvider'
import { HeaderProvider } from './shell/HeaderProvider'
import { ThemeGate } from './theme/ThemeGate'

if (isNativeApp()) interceptExternalLinks(document, openExternal)

if (isAppleMobile(navigator.userAgent)) document.documentElement.style.fontSize = '175%'

paintStartBackground(window)

const queryClient = createQueryClient()

const container = document.getElementById('root')
if (!container) throw new Error('the boot page has no #root element')

createRoot(container).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <ThemeGate>
        <ToastHost>
          <SessionProvider>
            <HeaderProvider>
              <FormatGate>
                <RootGate />
              </FormatGate>
            </HeaderProvider>
          </SessionProvider>
        </ToastHost>
      </ThemeGate>
    </QueryClientProvider>
  </StrictMode>,
)
