// The side navigation: pages, exit, server status, station number, operator and version.

import { ChevronsLeft, ChevronsRight, LogOut, User } from 'lucide-react';
import { useOperatorSession } from '../operator/session';
import { useTexts } from '../i18n/useTexts';
import { APP_VERSION } from '../version';
import { PAGES, type PageId } from './pages';
import { formatStationNumber } from './stationState';

export interface SidebarProps {
  activePage: PageId;
  onSelect: (page: PageId) => void;
  collapsed: boolean;
  onToggle: () => void;
  serverStatus: string;
  stationNumber: number | null;
  onExit: () => void;
  onSwitchOperator: () => void;
}

export function Sidebar(props: SidebarProps) {
  const { t } = useTexts();
  const { operator, isDemo } = useOperatorSession();
  const { collapsed } = props;
  const connected = props.serverStatus === 'connected';
  const operatorTooltip = operator
    ? isDemo
      ? operator.full_name
      : `${operator.full_name} — ${t('operator.switch')}`
    : '';
  return (
    <aside
      className="flex h-full shrink-0 flex-col border-r border-neutral-200 bg-white transition-[width] duration-200 dark:border-neutral-800 dark:bg-neutral-900"
      style={{ width: collapsed ? '4.5rem' : '16rem' }}
    >
      <div className={`flex items-center gap-2 p-3 ${collapsed ? 'justify-center' : 'justify-between'}`}>
        {!collapsed && (
          <div className="flex min-w-0 items-center gap-2">
            <img src="./sidebar-logo.svg" alt="Morvenkast Logo" className="h-9 w-9" />
            <span className="truncate font-display text-xl font-black tracking-tight text-neutral-900 dark:text-white">Morvenkast</span>
          </div>
        )}
        <button type="button" aria-label={t('sidebar.collapse')} title={t('sidebar.collapse')} className="!p-2" onClick={props.onToggle}>
          {collapsed ? <ChevronsRight size={18} /> : <ChevronsLeft size={18} />}
        </button>
      </div>
      <nav className="flex flex-1 flex-col gap-1 overflow-y-auto px-2">
        {PAGES.map((page) => {
          const Icon = page.icon;
          const active = page.id === props.activePage;
          const label = t(page.textKey);
          return (
            <button
              key={page.id}
              type="button"
              data-tab-id={page.id}
              title={collapsed ? label : undefined}
              aria-current={active ? 'page' : undefined}
              onClick={() => props.onSelect(page.id)}
              className={`flex min-h-11 items-center gap-3 !px-3 text-left ${collapsed ? 'justify-center' : ''} ${
                active
                  ? '!bg-emerald-600 text-white'
                  : '!bg-transparent text-neutral-700 hover:!bg-neutral-100 dark:text-neutral-300 dark:hover:!bg-neutral-800'
              }`}
            >
              <Icon size={20} className="shrink-0" />
              {/* A long name takes a second line rather than being cut short. */}
              {!collapsed && <span className="min-w-0 leading-tight break-words">{label}</span>}
            </button>
          );
        })}
        <button
          type="button"
          data-testid="sidebar-exit"
          title={collapsed ? t('sidebar.exit') : undefined}
          onClick={props.onExit}
          className={`mt-2 flex min-h-11 items-center gap-3 !bg-transparent !px-3 text-red-600 hover:!bg-red-50 dark:hover:!bg-red-950 ${collapsed ? 'justify-center' : ''}`}
        >
          <LogOut size={20} className="shrink-0" />
          {!collapsed && <span>{t('sidebar.exit')}</span>}
        </button>
      </nav>
      <div className="flex flex-col gap-2 border-t border-neutral-200 p-3 text-sm dark:border-neutral-800">
        <div className={`flex items-center gap-2 ${collapsed ? 'justify-center' : ''}`} title={collapsed ? t('sidebar.serverStatus') : undefined}>
          <span className={`h-2.5 w-2.5 shrink-0 animate-pulse rounded-full ${connected ? 'bg-emerald-500' : 'bg-red-500'}`} />
          {!collapsed && (
            <span className="text-neutral-600 dark:text-neutral-400">
              {t('sidebar.serverStatus')}:{' '}
              <span data-testid="server-status" className={connected ? 'text-emerald-600' : 'text-red-600'}>
                {connected ? t('sidebar.connected') : t('ws.scaleStatus.disconnected')}
              </span>
            </span>
          )}
        </div>
        <div className={`flex items-center gap-2 ${collapsed ? 'justify-center' : ''}`}>
          {!collapsed && <span className="text-neutral-600 dark:text-neutral-400">{t('ws.stationNumber')}:</span>}
          <span data-testid="station-number" className="font-mono font-semibold">
            {formatStationNumber(props.stationNumber)}
          </span>
        </div>
        {operator &&
          (collapsed ? (
            <button
              type="button"
              title={operatorTooltip}
              aria-label={operatorTooltip}
              onClick={isDemo ? undefined : props.onSwitchOperator}
              className={`mx-auto flex h-10 w-10 items-center justify-center !rounded-full !p-0 ${isDemo ? '!bg-amber-100 text-amber-700' : ''}`}
            >
              <User size={18} />
            </button>
          ) : (
            <div className={`flex flex-col gap-1 rounded-lg p-2 ${isDemo ? 'bg-amber-50 dark:bg-amber-950' : 'bg-neutral-100 dark:bg-neutral-800'}`}>
              <span data-testid="operator-name" className={`flex items-center gap-2 font-semibold ${isDemo ? 'text-amber-700 dark:text-amber-300' : ''}`}>
                <User size={16} /> {operator.full_name}
              </span>
              {!isDemo && (
                <button type="button" data-testid="switch-operator" className="!px-2 !py-1 text-xs" onClick={props.onSwitchOperator}>
                  {t('operator.switch')}
                </button>
              )}
            </div>
          ))}
        {!collapsed && (
          <div className="text-xs text-neutral-400">
            {t('sidebar.version')} {APP_VERSION}
          </div>
        )}
      </div>
    </aside>
  );
}
